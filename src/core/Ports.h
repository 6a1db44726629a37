// The ways a command reaches the person at the screen. The Qt shell implements them;
// tests implement them with recorders. Commands never include Qt.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/CommandTrail.h"
#include "core/ToolRun.h"

namespace quillex {

enum class BoxIcon { None, Error, Warning, Information };

// The window's message boxes, questions and the event pump that keeps it alive while a
// tool runs.
class Ui {
 public:
  virtual ~Ui() = default;

  // A modal box with one OK button.
  virtual void ShowMessage(const std::string& text, const std::string& caption, BoxIcon icon) = 0;

  // The same box, where the command knows why in more words than the box has: `reason`
  // (may be empty) leads the box's details.
  virtual void ShowMessageWithReason(const std::string& text, const std::string& caption, BoxIcon icon,
                                     const std::string& reason) {
    (void)reason;
    ShowMessage(text, caption, icon);
  }

  // A modal Yes/No question with the warning icon; true for Yes.
  virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;

  // The remote-target choice: a modal dialog listing `candidates` (MAC texts) in order,
  // none selected. The chosen index, or nullopt when the dialog was closed without one.
  virtual std::optional<std::size_t> ChooseRemoteTarget(const std::vector<std::string>& candidates) = 0;

  // Let `duration` pass while the window stays alive (events keep being dispatched).
  virtual void Wait(std::chrono::milliseconds duration) = 0;

  // Dispatch pending window events once and return. Called between short waits while a
  // tool runs, so the window repaints, the status timer ticks and clicks are handled.
  virtual void PumpEvents() = 0;

  // A tool has started or ended; the window shows what runs and for how long.
  virtual void ToolStarted(const std::string& toolName) { (void)toolName; }
  virtual void ToolFinished() {}

  // Waits while a tool runs: returns once `wake` was notified, `timeout` passed, or
  // window events were dispatched. A window with its own event loop sleeps in it until
  // the tool ends, `timeout` passes or Stop Tool is confirmed; meanwhile, on a tick of
  // its own, it calls `takeOutput` to have what the tool wrote handed to ToolOutput, and
  // waits on. This default, for front ends whose events come only from PumpEvents,
  // returns as soon as the tool writes or ends, and otherwise blocks at most
  // ToolEventInterval and then pumps; the caller takes the output after each return.
  virtual void WaitForTool(ToolWake& wake, std::chrono::milliseconds timeout,
                           const std::function<void()>& takeOutput) {
    (void)takeOutput;
    wake.WaitFor(timeout < ToolEventInterval ? timeout : ToolEventInterval);
    PumpEvents();
  }
  // True when WaitForTool calls `takeOutput` about once a second for as long as the tool
  // runs, so the tool's output need not wake anyone before the next call.
  virtual bool TakesToolOutputEachSecond() const { return false; }
  // What the running tool wrote to its standard output or error since the last call.
  virtual void ToolOutput(const std::string& bytes) { (void)bytes; }
  // True once the person asked to stop the running tool (asked again after each start).
  virtual bool ToolStopRequested() { return false; }
  // Where a tool started now reads its standard input: by default a pipe that only the
  // person's answers (TakeToolAnswer) are written to, so a tool that asks waits for them.
  virtual ToolInput ToolInputSource() const { return ToolInput::Pipe; }
  // What the person answered the running tool since the last call (Enter, a typed line
  // or one key, as the bytes to hand over), or nullopt. Asked after each wait; nothing
  // is ever answered for the person. A front end that has one wakes WaitForTool for it.
  virtual std::optional<std::string> TakeToolAnswer() { return std::nullopt; }
  // The running tool did not take the whole of that answer: it has closed its input,
  // ended, or reads none while its input is full. The front end says so, since the
  // person may think it was answered.
  virtual void ToolAnswerNotTaken() {}
  // A tool run has ended (or was stopped); called after ToolFinished.
  virtual void ToolRunRecorded(const ToolRunRecord& record) { (void)record; }

  // What the running command has met so far (see CommandTrail), kept by a front end that
  // resets it when a command starts; RunTool notes each tool's end in it. Null when the
  // front end keeps none.
  virtual CommandTrail* Trail() { return nullptr; }

  // How long the default WaitForTool blocks before it pumps events again.
  static constexpr std::chrono::milliseconds ToolEventInterval{20};
};

// A log pane: the system only ever appends whole lines to it.
class LogPane {
 public:
  virtual ~LogPane() = default;
  virtual void Append(const std::string& line) = 0;
};

// Appends `line` when a pane is given; operations log nothing without one.
inline void Log(LogPane* pane, const std::string& line) {
  if (pane != nullptr) pane->Append(line);
}

// The usual failure box: caption "Error", error icon, OK.
inline void ShowError(Ui& ui, const std::string& text) { ui.ShowMessage(text, "Error", BoxIcon::Error); }

}  // namespace quillex
