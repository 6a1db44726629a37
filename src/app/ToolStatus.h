// The running tool in the status area's bottom row, below "Running <tool>… N s": its
// latest output line (cut at a word to fit, whole in its tooltip and for readers), a
// progress bar (`ToolProgress`) that shows the percentage the line
// holds or a busy indicator, the Answer… button (`AnswerToolBtn`) that sends the tool
// input as its console would, the Stop Tool button (`StopToolBtn`), and the button that
// opens the tool output view (`ToolOutputBtn`). Only the last is shown when no tool runs.
// When the tool's output ends without a line end, it is waiting at a prompt: the line
// shows the prompt, the Answer… button stands out and the bar says "waiting".
//
// The busy indicator steps once a second (Pulse) instead of the style's own animation,
// which repaints many times a second for as long as a tool runs.
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>
#include <chrono>
#include <span>

#include "app/CountGlyphs.h"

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
  // A word of ours where the tool's line stands, until the tool writes another: `text`
  // short enough for the status bar, `details` in full in its tooltip.
  void ShowNotice(const QString& text, const QString& details);
  // Moves the busy indicator on one step; nothing while a percentage is shown. The bar
  // is repainted with the next repaint of the status bar, not at once.
  void Pulse();
  // The tool's output ends in a prompt (true) or a line end (false).
  void SetPromptWaiting(bool waiting);
  bool PromptWaiting() const { return promptWaiting_; }

  QString Line() const { return line_; }
  bool Busy() const { return busy_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void AnswerClicked();
  void StopClicked();
  void ShowOutputClicked();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The line's least and wished-for widths; it takes whatever the window leaves between.
  static constexpr int MinimumLineWidth = 60;
  static constexpr int PreferredLineWidth = 240;

  // Places the controls side by side, each at its own size, and works out this widget's.
  void Place();
  void SetProgress(int value);
  void SetTextVisible(bool visible);
  template <typename Change>
  void ChangeBar(const Change& change);

  QLabel* lineLabel_;
  QProgressBar* progress_;
  QPushButton* answerButton_;
  QPushButton* stopButton_;
  QPushButton* outputButton_;
  QString line_;
  bool busy_ = true;
  bool promptWaiting_ = false;
  QSize size_;
};

// A tool that has run more than three times as long as its earlier runs this session
// took on average, and at least SlowToolFloor: the status line then says "taking longer
// than usual". A tool with no earlier run is never called slow.
inline constexpr std::chrono::seconds SlowToolFloor{10};
bool TakingLongerThanUsual(std::chrono::milliseconds elapsed, std::span<const std::chrono::milliseconds> earlier);

// "Running <tool>… N s", at the status bar's left while a tool runs. Only the seconds are
// laid out and painted anew each second, where the status bar's own message would lay
// out and paint the whole text every second.
class ToolRunningText : public QWidget {
  Q_OBJECT

 public:
  explicit ToolRunningText(QWidget* parent = nullptr);

  // `slow`: the tool takes longer than usual, said after the seconds.
  void Show(const QString& toolName, qint64 seconds, bool slow = false);
  void Clear();
  // What is shown; empty when no tool runs.
  QString Text() const { return fullName_ + seconds_; }
  // The whole text's width (the seconds given room for four digits), asked for and kept:
  // the status area gives the tool's name and its seconds their room. Given less (a
  // window made narrower than designed), the name is cut and the seconds stay whole.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  void TextChanged(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Lays out the tool's part: cut to leave the seconds their room when both do not fit.
  void LayOutName();

  QString fullName_;     // "Running <tool>… "
  QString shownName_;    // the same, or cut to fit
  QString seconds_;      // "N s"
  qreal nameWidth_ = 0;
  bool slow_ = false;
  CountGlyphs secondsGlyphs_;
};

}  // namespace quillex
