// The tool output view (`ToolOutputView`): every tool run since the utility started,
// newest first, the running one (with its output so far) at the top, with its command line, working folder, start time, duration, exit code
// and captured output. The text can be selected and copied, and the whole list saved as
// a plain-text file. It only reads the runs it is given; the window keeps them. While a
// tool runs, its Answer… button (`ToolOutputAnswer`) sends the tool input, as the status
// bar's does.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ToolRun.h"

class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace quillex {

class ToolOutputView : public QDialog {
  Q_OBJECT

 public:
  // `runs` (oldest first) must outlive the view; a saved list goes under `appDir`'s
  // Reports folder unless the person picks another place.
  ToolOutputView(const KeptToolRuns& runs, QString appDir, QWidget* parent = nullptr);

  // Shows the runs as they are now; the newest is selected.
  void Refresh();

  // Every run as plain text, newest first.
  QString AllText() const;

  // Enables the Answer… button while a tool runs; a run that ends leaves the list's top.
  void SetToolRunning(bool running);
  // The running tool as it stands now (its name, start, seconds and output so far),
  // listed first; its text follows while it is the one selected.
  void SetRunningRun(const ToolRunRecord& running);

 signals:
  void AnswerClicked();

 private:
  void ShowSelectedRun();
  void SaveAs();

  // The run an item of the list shows; null for a group's heading.
  const ToolRunRecord* RunAt(int row) const;
  QString RunningRow() const;

  const KeptToolRuns& runs_;
  std::optional<ToolRunRecord> running_;  // listed first while a tool runs
  // The fleet's runs as Refresh last took them: target MAC text and its runs.
  std::vector<std::pair<std::string, std::vector<ToolRunRecord>>> fleetRuns_;
  std::vector<const ToolRunRecord*> shown_;  // by list row
  QString appDir_;
  QListWidget* list_;
  QPlainTextEdit* text_;
  QPushButton* answer_;
};

// The text of one run: a header block, then the output as captured.
QString ToolRunText(const ToolRunRecord& run);
// The same for the run still going: its seconds so far and its output so far.
QString RunningToolText(const ToolRunRecord& run);

}  // namespace quillex
