// The running tool in the status bar, beside "Running <tool>… N s": its latest output
// line (cut to fit), a progress bar (`ToolProgress`) that shows the percentage the line
// holds or a busy indicator, the Stop Tool button (`StopToolBtn`), and the button that
// opens the tool output view (`ToolOutputBtn`). Only the last is shown when no tool runs.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quillex {

class ToolStatus : public QWidget {
  Q_OBJECT

 public:
  explicit ToolStatus(QWidget* parent = nullptr);

  void ToolStarted();
  void ToolFinished();
  // Shows `line` (the tool's latest non-empty output line) and what it says of progress.
  void ShowLine(const QString& line);

  QString Line() const { return line_; }

 signals:
  void StopClicked();
  void ShowOutputClicked();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ElideLine();

  QLabel* lineLabel_;
  QProgressBar* progress_;
  QPushButton* stopButton_;
  QPushButton* outputButton_;
  QString line_;
};

}  // namespace quillex
