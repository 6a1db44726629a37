// The Ui port on top of Qt: modal message boxes, the event pump and the status line
// that tells which tool runs and for how long, with its latest output, its progress and
// Stop Tool (ToolStatus). The wait for a tool sleeps in a local event loop that the
// tool's watcher wakes. The runs since start-up are kept for the tool output view.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <vector>

#include "core/Ports.h"

class QEventLoop;
class QStatusBar;
class QWidget;

namespace quillex {

class ToolOutputView;
class ToolStatus;

class QtUi : public Ui {
 public:
  QtUi(QWidget* owner, QStatusBar* statusBar);

  void ShowMessage(const std::string& text, const std::string& caption, BoxIcon icon) override;
  bool AskYesNo(const std::string& text, const std::string& caption) override;
  std::optional<std::size_t> ChooseRemoteTarget(const std::vector<std::string>& candidates) override;
  void Wait(std::chrono::milliseconds duration) override;
  void PumpEvents() override;
  void ToolStarted(const std::string& toolName) override;
  void ToolFinished() override;
  void WaitForTool(ToolWake& wake, std::chrono::milliseconds timeout) override;
  void ToolOutput(const std::string& bytes) override;
  bool ToolStopRequested() override { return stopRequested_; }
  void ToolRunRecorded(const ToolRunRecord& record) override;

  // "Running <tool>… N s", or empty when no tool runs.
  QString ToolStatusText() const;

  // Asks the Stop Tool question and, on Yes, has the running tool stopped.
  void AskStopTool();
  // Opens (or raises) the tool output view.
  void ShowToolOutput();

  ToolStatus* Status() const { return toolStatus_; }
  const std::vector<ToolRunRecord>& Runs() const { return runs_; }
  bool ToolRunning() const { return !toolName_.isEmpty(); }

 private:
  void RefreshToolStatus();

  QWidget* owner_;
  QStatusBar* statusBar_;
  QString toolName_;
  QElapsedTimer toolClock_;
  qint64 shownSeconds_ = -1;

  ToolStatus* toolStatus_ = nullptr;
  QTimer secondsTimer_;          // refreshes "N s" while a tool runs
  QEventLoop* waitLoop_ = nullptr;
  bool stopRequested_ = false;
  std::string recentOutput_;     // the end of the output, enough for its latest line
  std::vector<ToolRunRecord> runs_;
  QPointer<ToolOutputView> outputView_;
};

}  // namespace quillex
