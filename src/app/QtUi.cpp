#include "app/QtUi.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <utility>

#include "app/Accessibility.h"
#include "app/DiagSel.h"
#include "app/MessageDetails.h"
#include "app/StatusArea.h"
#include "app/ToolAnswerDialog.h"
#include "app/ToolOutputView.h"
#include "app/ToolStatus.h"

namespace quillex {

namespace {

QMessageBox::Icon ToQtIcon(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Error: return QMessageBox::Critical;
    case BoxIcon::Warning: return QMessageBox::Warning;
    case BoxIcon::Information: return QMessageBox::Information;
    case BoxIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

QtUi::QtUi(QWidget* owner, StatusArea* statusArea, QTimer* tick) : owner_(owner), tick_(tick) {
  InstallAccessibleFactory();  // before the status line's controls are made
  // Precise, so the shown seconds follow the tool's clock rather than drift behind it.
  secondsTimer_.setTimerType(Qt::PreciseTimer);
  secondsTimer_.setInterval(1000);
  QObject::connect(&secondsTimer_, &QTimer::timeout, &secondsTimer_, [this] { Tick(); });
  if (tick != nullptr) {
    QObject::connect(tick, &QTimer::timeout, &secondsTimer_, [this] {
      if (!secondsTimer_.isActive()) Tick();
    });
  }
  if (statusArea == nullptr) return;
  runningText_ = new ToolRunningText(statusArea);
  statusArea->AddTop(runningText_, StatusArea::RunningSlot);
  toolStatus_ = new ToolStatus(statusArea);
  statusArea->SetToolStatus(toolStatus_);
  QObject::connect(toolStatus_, &ToolStatus::StopClicked, toolStatus_, [this] { AskStopTool(); });
  QObject::connect(toolStatus_, &ToolStatus::AnswerClicked, toolStatus_, [this] { AskToolAnswer(); });
  QObject::connect(toolStatus_, &ToolStatus::ShowOutputClicked, toolStatus_, [this] { ShowToolOutput(); });
}

int QtUi::ExecTimed(QDialog& dialog) {
  // The command's seconds are its own: the time a box waits for the person is not.
  QElapsedTimer open;
  open.start();
  const int result = dialog.exec();
  trail_.AddBoxTime(std::chrono::milliseconds(open.elapsed()));
  return result;
}

void QtUi::ShowMessage(const std::string& text, const std::string& caption, BoxIcon icon) {
  ShowMessageWithReason(text, caption, icon, {});
}

void QtUi::ShowMessageWithReason(const std::string& text, const std::string& caption, BoxIcon icon,
                                 const std::string& reason) {
  QMessageBox box(ToQtIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Ok, owner_);
  box.setTextFormat(Qt::PlainText);  // texts may carry what a user typed or a tool wrote
  AddExplanation(box, &trail_);
  AddReason(box, reason, &trail_);
  ExecTimed(box);
}

bool QtUi::AskYesNo(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No, owner_);
  box.setTextFormat(Qt::PlainText);
  // The one question asks whether to flash firmware made for other hardware: Enter
  // must not say Yes to that.
  box.setDefaultButton(QMessageBox::No);
  AddExplanation(box, &trail_);
  return ExecTimed(box) == QMessageBox::Yes;
}

std::optional<std::size_t> QtUi::ChooseRemoteTarget(const std::vector<std::string>& candidates) {
  TDiagSelForm dialog(owner_);
  for (const std::string& candidate : candidates) dialog.AddItem(QString::fromStdString(candidate));
  if (ExecTimed(dialog) != QDialog::Accepted) return std::nullopt;
  return dialog.SelectedItem();
}

void QtUi::Wait(std::chrono::milliseconds duration) {
  // A local loop sleeps between events; processEvents with a time limit would return at
  // once whenever none is pending, and polling it would keep a core busy.
  QEventLoop loop;
  QTimer::singleShot(duration, &loop, &QEventLoop::quit);
  loop.exec();
}

void QtUi::PumpEvents() {
  QApplication::processEvents(QEventLoop::AllEvents);
  RefreshToolStatus();
}

void QtUi::ToolStarted(const std::string& toolName) {
  toolName_ = QString::fromStdString(toolName);
  lastToolName_ = toolName_;
  toolClock_.start();
  shownSeconds_ = -1;
  stopRequested_ = false;
  answer_.reset();
  recentOutput_.clear();
  runningOutput_ = OutputTail();
  runningStarted_ = std::chrono::system_clock::now();
  outputSinceTick_ = false;
  declinedPrompt_.clear();
  if (toolStatus_ != nullptr) toolStatus_->ToolStarted();
  if (outputView_) outputView_->SetToolRunning(true);
  if (tick_ == nullptr || !tick_->isActive()) secondsTimer_.start();
  RefreshToolStatus();
}

void QtUi::ToolFinished() {
  toolName_.clear();
  shownSeconds_ = -1;
  secondsTimer_.stop();
  answer_.reset();
  runningOutput_ = OutputTail();
  // A dialog that opened by itself asked for this run alone.
  if (answerDialog_ && answerByItself_) answerDialog_->reject();
  if (toolStatus_ != nullptr) toolStatus_->ToolFinished();
  if (runningText_ != nullptr) runningText_->Clear();
  if (outputView_) outputView_->SetToolRunning(false);
}

void QtUi::WaitForTool(ToolWake& wake, std::chrono::milliseconds timeout,
                       const std::function<void()>& takeOutput) {
  // Sleeps in the event loop until the watcher says the tool ended, the time is up or
  // Stop Tool was confirmed; window events are handled meanwhile. The tool's output
  // alone does not wake the window: each tick takes what it wrote and shows it, and the
  // loop sleeps on, so a tool that runs for minutes is waited for in one loop.
  QEventLoop loop;
  wake.SetHook([&loop](ToolActivity activity) {
    if (activity == ToolActivity::Ended) QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  if (!wake.Ended()) {
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(timeout);
    QEventLoop* const outerLoop = std::exchange(waitLoop_, &loop);
    const std::function<void()>* const outerTakeOutput = std::exchange(takeOutput_, &takeOutput);
    loop.exec();
    waitLoop_ = outerLoop;
    takeOutput_ = outerTakeOutput;
  }
  wake.SetHook({});
  wake.Take();
  RefreshToolStatus();
}

void QtUi::ToolOutput(const std::string& bytes) {
  // Only the latest line is shown, so a little of the end is all that is kept here.
  constexpr std::size_t keep = 4096;
  recentOutput_ += bytes.size() > keep ? bytes.substr(bytes.size() - keep) : bytes;
  if (recentOutput_.size() > keep) recentOutput_.erase(0, recentOutput_.size() - keep);
  runningOutput_.Append(bytes);
  outputSinceTick_ = true;
  if (toolStatus_ == nullptr) return;
  toolStatus_->ShowLine(QString::fromStdString(LatestOutputLine(recentOutput_)));
  // Output that stops short of a line end is a prompt the tool waits at ("Press any key
  // to continue . . . "); a progress counter redraws its line after a carriage return.
  const char last = recentOutput_.empty() ? '\n' : recentOutput_.back();
  toolStatus_->SetPromptWaiting(last != '\n' && last != '\r' && !LatestOutputLine(recentOutput_).empty());
  // The tool went on: a dialog that opened by itself for its last prompt is not wanted.
  if (answerDialog_ && answerByItself_ && !toolStatus_->PromptWaiting()) answerDialog_->reject();
}

std::optional<std::string> QtUi::TakeToolAnswer() { return std::exchange(answer_, std::nullopt); }

void QtUi::ToolAnswerNotTaken() {
  // Shown where the tool's latest line stands, until the tool writes another.
  if (toolStatus_ == nullptr || toolName_.isEmpty()) return;
  toolStatus_->SetPromptWaiting(false);
  toolStatus_->ShowNotice(
      QCoreApplication::translate("QtUi", "Answer lost"),
      QCoreApplication::translate("QtUi", "%1 did not take the answer: it reads no more input").arg(toolName_));
}

void QtUi::AskToolAnswer(bool byItself) {
  if (toolName_.isEmpty()) return;
  if (answerDialog_) {  // one at a time: the open one is brought forward
    answerDialog_->raise();
    answerDialog_->activateWindow();
    return;
  }
  const bool prompt = toolStatus_ != nullptr && toolStatus_->PromptWaiting();
  const QString promptText = prompt ? toolStatus_->Line() : QString();
  ToolAnswerDialog dialog(toolName_, promptText, owner_, byItself);
  answerDialog_ = &dialog;
  answerByItself_ = byItself;
  const int result = dialog.exec();
  answerDialog_ = nullptr;
  if (result != QDialog::Accepted) {
    // Cancelled: not opened again for this prompt; Answer… still stands out for it.
    if (byItself && toolStatus_ != nullptr && toolStatus_->PromptWaiting()) declinedPrompt_ = promptText;
    return;
  }
  AnswerTool(dialog.Answer());
}

void QtUi::OpenAnswerAtAPrompt() {
  if (toolStatus_ == nullptr || !toolStatus_->PromptWaiting() || answerDialog_) return;
  if (toolStatus_->Line() == declinedPrompt_) return;
  // Opened from the loop, not from inside this tick: the dialog runs a loop of its own.
  QTimer::singleShot(0, &secondsTimer_, [this] {
    if (!toolName_.isEmpty() && toolStatus_->PromptWaiting() && !answerDialog_) AskToolAnswer(true);
  });
}

void QtUi::AnswerTool(const std::string& bytes) {
  // The tool may have ended while the dialog was open; the answer then goes nowhere.
  if (toolName_.isEmpty() || bytes.empty()) return;
  answer_ = answer_.value_or(std::string()) + bytes;
  if (toolStatus_ != nullptr) toolStatus_->SetPromptWaiting(false);
  // Handed over at once: the wait returns for it, and RunTool writes it.
  if (waitLoop_ != nullptr) waitLoop_->quit();
}

// What is usual for a tool is what its latest runs took: a session that runs one tool all
// night keeps no more than these.
constexpr std::size_t UsualTimesKept = 50;

void QtUi::ToolRunRecorded(const ToolRunRecord& record) {
  if (!record.stopped) {
    auto& times = toolTimes_[lastToolName_];
    times.push_back(record.duration);
    if (times.size() > UsualTimesKept) times.erase(times.begin());
  }
  runs_.Add(record);
  if (outputView_) outputView_->Refresh();
}

void QtUi::AskStopTool() {
  if (toolName_.isEmpty() || stopRequested_) return;
  const StopQuestion question = StopToolQuestion(toolName_.toStdString());
  QMessageBox box(QMessageBox::Warning, QString::fromStdString(question.caption),
                  QString::fromStdString(question.text), QMessageBox::Yes | QMessageBox::No, owner_);
  box.setObjectName(QStringLiteral("StopToolQuestion"));
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(question.defaultYes ? QMessageBox::Yes : QMessageBox::No);
  if (box.exec() != QMessageBox::Yes || toolName_.isEmpty()) return;
  stopRequested_ = true;
  if (waitLoop_ != nullptr) waitLoop_->quit();
}

void QtUi::ShowToolOutput() {
  if (!outputView_) {
    outputView_ = new ToolOutputView(runs_, QDir::currentPath(), owner_);
    outputView_->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(outputView_, &ToolOutputView::AnswerClicked, outputView_, [this] { AskToolAnswer(); });
  }
  outputView_->SetToolRunning(!toolName_.isEmpty());
  if (!toolName_.isEmpty()) outputView_->SetRunningRun(RunningRecord());
  outputView_->Refresh();
  outputView_->show();
  outputView_->raise();
  outputView_->activateWindow();
}

void QtUi::Tick() {
  if (toolName_.isEmpty()) return;
  // The busy indicator's step first: the new seconds' repaint then paints it too.
  if (toolStatus_ != nullptr) toolStatus_->Pulse();
  RefreshToolStatus();
  // What the tool wrote since the last tick, shown in the same pass of the event loop as
  // the seconds: one repaint.
  const bool promptBefore = toolStatus_ != nullptr && toolStatus_->PromptWaiting();
  outputSinceTick_ = false;
  if (takeOutput_ != nullptr && *takeOutput_) (*takeOutput_)();
  // A prompt that stood through a whole tick with nothing more written: the tool waits.
  // (Output that only paused mid-line for a moment gets no dialog.)
  if (promptBefore && !outputSinceTick_) OpenAnswerAtAPrompt();
  if (outputView_ && outputView_->isVisible()) outputView_->SetRunningRun(RunningRecord());
}

ToolRunRecord QtUi::RunningRecord() const {
  ToolRunRecord running;
  running.commandLine = "\"" + toolName_.toStdString() + "\"";
  running.started = runningStarted_;
  running.duration = std::chrono::milliseconds(toolClock_.isValid() ? toolClock_.elapsed() : 0);
  running.output = runningOutput_.Text();
  running.outputTruncated = runningOutput_.Truncated();
  return running;
}

void QtUi::RefreshToolStatus() {
  if (toolName_.isEmpty() || runningText_ == nullptr) return;
  const qint64 seconds = toolClock_.elapsed() / 1000;
  if (seconds == shownSeconds_) return;
  shownSeconds_ = seconds;
  const auto earlier = toolTimes_.find(toolName_);
  const bool slow = earlier != toolTimes_.end() &&
                    TakingLongerThanUsual(std::chrono::milliseconds(toolClock_.elapsed()), earlier->second);
  // Asks for a repaint, made in the same pass as the tool's line and progress.
  runningText_->Show(toolName_, seconds, slow);
}

}  // namespace quillex
