// Starting one outside program, capturing what it writes, and waiting for its end.
//
// A program is started from a path, an argument text and a working directory. The
// argument text is handed over as the platform expects it: on Windows the command line is
// a double quote, the path, a double quote, one blank and the text unchanged; on POSIX the
// text is split on blanks into the program's arguments and the program is run directly,
// never through a shell. The child inherits the environment. Its standard input is, as
// the caller chooses (ToolInput), a pipe of ours that stays open while it runs, so a
// prompt or a "pause" waits for the answer WriteInput hands over; our own standard input;
// or the null device. Its standard output and error go to one pipe that a watcher thread
// of ours drains, so a talkative tool never blocks on a full pipe for long (a slow tool's
// pipe may be left to its owner: see OutputTakenEachSecond). On Windows it gets no console
// window. It runs in a group of its own (a process group on POSIX, a job object on
// Windows), so that stopping it reaches what it started; on POSIX a tool that reads our
// own terminal stays in our group, since a background group is stopped when it reads.
//
// A tool dies with the program that started it: on POSIX it gets a parent-death signal
// (SIGKILL, when the thread that started it ends: start tools from a thread that waits
// for them), and on Windows its job object ends it when our last handle to the job goes,
// our end included. A descriptor kept in tools (KeptInTools) stays open in every tool
// started while it is kept, so a lock it holds is let go only once the last such tool
// ended, even after a crash of ours.
//
// The caller owns the returned ChildProcess; destroying it releases the OS handles and
// the watcher; on POSIX it never stops the program, on Windows it ends what still runs
// in the tool's job (a tool's end is waited for before that).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ToolRun.h"

namespace quillex::platform {

enum class WaitState {
  Running,  // still running when the time-out passed
  Exited,   // ended; exitCode holds its exit code
  Failed,   // the exit code could not be obtained; nothing more will be learnt
};

struct WaitResult {
  WaitState state = WaitState::Running;
  // The exit code as a signed 32-bit number. On POSIX the 8-bit status is read as a
  // signed 8-bit number (so "exit -105" gives -105), and a program killed by a signal
  // gives -1.
  int exitCode = 0;
};

class ChildProcess {
 public:
  virtual ~ChildProcess() = default;
  // Blocks at most `timeout` (without spinning) for the program to end. Once it reports
  // the end, everything the program wrote before it ended is available to TakeOutput.
  virtual WaitResult WaitFor(std::chrono::milliseconds timeout) = 0;

  // What the program wrote since the last call. The watcher keeps at most
  // ToolOutputLimit bytes not yet taken and drops the oldest beyond that.
  virtual std::string TakeOutput() = 0;

  // True once the watcher had to drop output nobody had taken yet.
  virtual bool OutputDropped() = 0;

  // The owner says it calls TakeOutput about once a second until the program ends. A
  // backend may then leave a slow trickle of output in the pipe for TakeOutput to read,
  // instead of waking the watcher for every line (and no Output activity is reported
  // for what TakeOutput reads); a program that writes a lot is still read as it writes.
  virtual void OutputTakenEachSecond() {}

  // Hands `bytes` to the program's standard input when it is a pipe of ours. False when
  // they could not all be written: no such pipe, the input was closed, the program no
  // longer reads it (it ended or closed it), or it left the pipe full. Never blocks.
  virtual bool WriteInput(std::string_view bytes) = 0;

  // Closes our end of the input pipe: the program reads end-of-input from then on. Done
  // by itself once the program ended.
  virtual void CloseInput() = 0;

  // Asks the program and everything it started to end: SIGTERM to its process group on
  // POSIX; on Windows, where a console tool without a console cannot be asked, the job
  // object's processes are ended at once.
  virtual void Terminate() = 0;

  // Ends the program and everything it started: SIGKILL to the group, or the job ended.
  virtual void Kill() = 0;
};

// Called from the watcher thread whenever the program wrote something, and once when it
// ended (after the last of its output was read).
using ActivityCallback = std::function<void(ToolActivity)>;

// Starts `program` with `argumentText` in `workingDirectory`. Returns nullptr when the
// program cannot be started (missing, not executable, not a program, ...).
std::unique_ptr<ChildProcess> StartProcess(const std::filesystem::path& program,
                                           const std::string& argumentText,
                                           const std::filesystem::path& workingDirectory,
                                           ActivityCallback onActivity = {},
                                           ToolInput input = ToolInput::Null);

// While it lives, every program StartProcess starts inherits `handle` (a POSIX file
// descriptor; nothing on Windows, where the tools die with us). For a lock's descriptor:
// the lock then outlives no tool of the program that held it, and no tool outlives it.
class KeptInTools {
 public:
  explicit KeptInTools(std::intptr_t handle);
  ~KeptInTools();
  KeptInTools(const KeptInTools&) = delete;
  KeptInTools& operator=(const KeptInTools&) = delete;

 private:
  std::intptr_t handle_;
};

// The words of an argument text: split on blanks and tabs, empty words dropped.
std::vector<std::string> SplitArgumentText(const std::string& argumentText);

}  // namespace quillex::platform
