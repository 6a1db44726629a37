// Starting one outside program and waiting for its end.
//
// A program is started from a path, an argument text and a working directory. The
// argument text is handed over as the platform expects it: on Windows the command line is
// a double quote, the path, a double quote, one blank and the text unchanged; on POSIX the
// text is split on blanks into the program's arguments and the program is run directly,
// never through a shell. The child inherits the environment and the standard handles.
//
// The caller owns the returned ChildProcess; destroying it releases the OS handles and
// never stops the program.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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
  // Blocks at most `timeout` (without spinning) for the program to end.
  virtual WaitResult WaitFor(std::chrono::milliseconds timeout) = 0;
};

// Starts `program` with `argumentText` in `workingDirectory`. Returns nullptr when the
// program cannot be started (missing, not executable, not a program, ...).
std::unique_ptr<ChildProcess> StartProcess(const std::filesystem::path& program,
                                           const std::string& argumentText,
                                           const std::filesystem::path& workingDirectory);

// The words of an argument text: split on blanks and tabs, empty words dropped.
std::vector<std::string> SplitArgumentText(const std::string& argumentText);

}  // namespace quillex::platform
