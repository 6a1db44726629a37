// The Ui port on top of Qt: modal message boxes, the event pump and the status line
// that tells which tool runs and for how long, with its latest output, its progress and
// Stop Tool (ToolStatus). The wait for a tool sleeps in a local event loop that the
// tool's watcher wakes when the tool ends. What the tool wrote meanwhile is shown once a
// second, on the tick of the window's own status timer when it has one: the window then
// wakes once a second while a tool runs, however often the tool writes, and repaints
// the status line once. The runs since start-up are kept for the tool output view.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Ports.h"
#include "core/ToolRun.h"

class QDialog;
class QEventLoop;
class QWidget;

namespace quillex {

class StatusArea;
class ToolAnswerDialog;
class ToolOutputView;
class ToolRunningText;
class ToolStatus;

class QtUi : public Ui {
 public:
  // `tick`, when given, is a timer of the window's that fires every second for as long
  // as the window lives; the tool's status is refreshed on its ticks. Without one (or
  // while it is stopped) a timer of our own ticks from each tool's start.
  QtUi(QWidget* owner, StatusArea* statusArea, QTimer* tick = nullptr);

  void ShowMessage(const std::string& text, const std::string& caption, BoxIcon icon) override;
  void ShowMessageWithReason(const std::string& text, const std::string& caption, BoxIcon icon,
                             const std::string& reason) override;
  bool AskYesNo(const std::string& text, const std::string& caption) override;
  std::optional<std::size_t> ChooseRemoteTarget(const std::vector<std::string>& candidates) override;
  void Wait(std::chrono::milliseconds duration) override;
  void PumpEvents() override;
  void ToolStarted(const std::string& toolName) override;
  void ToolFinished() override;
  void WaitForTool(ToolWake& wake, std::chrono::milliseconds timeout,
                   const std::function<void()>& takeOutput) override;
  // Its own ticks, or the window's, take the output once a second.
  bool TakesToolOutputEachSecond() const override { return true; }
  void ToolOutput(const std::string& bytes) override;
  bool ToolStopRequested() override { return stopRequested_; }
  void ToolRunRecorded(const ToolRunRecord& record) override;
  CommandTrail* Trail() override { return &trail_; }

  // A command starts: what the last one met is forgotten.
  void CommandStarted() { trail_.Reset(); }

  std::optional<std::string> TakeToolAnswer() override;
  void ToolAnswerNotTaken() override;

  // Asks for an answer to the running tool (ToolAnswerDialog) and hands it over. Opened
  // `byItself` when a prompt has stood a whole second: nothing is chosen in it then, and
  // it closes when the tool goes on or ends without an answer.
  void AskToolAnswer(bool byItself = false);
  // Hands `bytes` to the running tool at once; nothing when no tool runs.
  void AnswerTool(const std::string& bytes);

  // Asks the Stop Tool question and, on Yes, has the running tool stopped.
  void AskStopTool();
  // Opens (or raises) the tool output view.
  void ShowToolOutput();

  ToolStatus* Status() const { return toolStatus_; }
  const std::deque<ToolRunRecord>& Runs() const { return runs_.Runs(); }
  bool ToolRunning() const { return !toolName_.isEmpty(); }

 private:
  void Tick();
  void RefreshToolStatus();
  // A prompt that has stood since the last tick opens the Answer dialog, once per prompt.
  void OpenAnswerAtAPrompt();
  // The running tool as the tool output view lists it: its output so far.
  ToolRunRecord RunningRecord() const;
  // exec() of a box or dialog of the command, its open time noted in the trail.
  int ExecTimed(QDialog& dialog);

  QWidget* owner_;
  QString toolName_;
  QElapsedTimer toolClock_;
  qint64 shownSeconds_ = -1;

  ToolRunningText* runningText_ = nullptr;
  ToolStatus* toolStatus_ = nullptr;
  QPointer<QTimer> tick_;        // the window's one-second timer, if it lends us one
  QTimer secondsTimer_;          // ticks while a tool runs when the window's timer does not
  QEventLoop* waitLoop_ = nullptr;
  const std::function<void()>* takeOutput_ = nullptr;  // while waitLoop_ runs
  bool stopRequested_ = false;
  std::optional<std::string> answer_;  // given, not yet handed to the tool
  std::string recentOutput_;     // the end of the output, enough for its latest line
  OutputTail runningOutput_;     // the running tool's output so far, for the output view
  std::chrono::system_clock::time_point runningStarted_;
  bool outputSinceTick_ = false;
  QString declinedPrompt_;       // an opened-by-itself answer the person cancelled
  QPointer<ToolAnswerDialog> answerDialog_;
  bool answerByItself_ = false;
  KeptToolRuns runs_;
  QPointer<ToolOutputView> outputView_;
  CommandTrail trail_;
  QString lastToolName_;  // the tool whose run ToolRunRecorded reports
  // How long each tool's latest runs took this session (stopped runs left out): what is
  // usual for it.
  std::map<QString, std::vector<std::chrono::milliseconds>> toolTimes_;
};

}  // namespace quillex
