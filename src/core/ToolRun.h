// What a tool run leaves besides its exit code, and the pieces both front ends share to
// show it: the bounded tail of its output, the latest line and the percentage in it, the
// record kept of each run, and the wake-up the tool runner waits on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillex {

// How much of one run's output is kept: the last MiB. A tool that prints more loses its
// oldest bytes, never the lines that tell why it ended.
inline constexpr std::size_t ToolOutputLimit = 1024 * 1024;

// The last `limit` bytes of everything appended, and whether anything was dropped.
class OutputTail {
 public:
  explicit OutputTail(std::size_t limit = ToolOutputLimit) : limit_(limit) {}
  void Append(std::string_view bytes);
  const std::string& Text() const { return text_; }
  bool Truncated() const { return truncated_; }
  // Hands over the text kept so far and starts again empty; Truncated() still says
  // whether anything was ever dropped.
  std::string Take();

 private:
  std::size_t limit_;
  std::string text_;
  bool truncated_ = false;
};

// The last line of `text` that holds more than blanks, without its line end; empty
// when there is none. A carriage return ends a line too, as progress counters redraw
// their line with one.
std::string LatestOutputLine(std::string_view text);

// The percentage a progress line shows ("40%", "Programming 40 %"): the last whole
// number from 0 to 100 followed, after optional blanks, by a percent sign.
std::optional<int> ProgressPercent(std::string_view line);

// One finished tool run, as the tool output view lists it.
struct ToolRunRecord {
  std::string commandLine;       // "\"<program>\" <argument text>"
  std::string workingDirectory;  // UTF-8
  std::chrono::system_clock::time_point started;
  std::chrono::milliseconds duration{0};
  int exitCode = -1;             // what RunTool returned
  bool stopped = false;          // ended by Stop Tool
  std::string output;            // the last ToolOutputLimit bytes of stdout and stderr
  bool outputTruncated = false;
};

// Each run as a block of its own: command line, working folder, duration, exit code and
// output (its tail, where it was cut), as a row's details and a failed test show them.
std::string ToolRunsText(const std::vector<ToolRunRecord>& runs);

// The tool runs a window keeps to show again: the newest ones, within a count and a total
// of output, so that a session that runs tools all night (a line monitor tests every few
// seconds) keeps what a technician can look through and never grows without bound. The
// newest run is always kept whole.
class KeptToolRuns {
 public:
  static constexpr std::size_t MaxRuns = 1000;
  static constexpr std::size_t MaxOutputBytes = 32u * 1024 * 1024;

  void Add(ToolRunRecord run);
  const std::deque<ToolRunRecord>& Runs() const { return runs_; }
  // How many older runs were let go to stay within the bounds.
  std::size_t Dropped() const { return dropped_; }

 private:
  std::deque<ToolRunRecord> runs_;
  std::size_t outputBytes_ = 0;
  std::size_t dropped_ = 0;
};

// The question Stop Tool asks before it ends `toolName`. A stopped flash can leave the
// target without working firmware, so that question warns and defaults to No.
struct StopQuestion {
  std::string caption;
  std::string text;
  bool defaultYes = true;
};
StopQuestion StopToolQuestion(std::string_view toolName);

// Where a tool's standard input comes from.
enum class ToolInput {
  Pipe,     // a pipe from the utility, held open while the tool runs: a tool that reads
            // waits until the person answers (ChildProcess::WriteInput)
  Inherit,  // the utility's own standard input (a command line's terminal)
  Null,     // the null device: a read gets end-of-input at once (a script, nobody there)
};

// What a tool's watcher reports: it wrote something, or it ended (its output is then
// complete).
enum class ToolActivity { Output, Ended };

// A wake-up signal between the thread that watches a tool and the one that waits for
// it. Notify may be called from any thread; a notification is kept until taken, so none
// is lost between a check and a wait, and the tool's end is remembered for good. An
// optional hook is called on every Notify, so an event loop can be woken too; it is told
// which activity it was, so a window that shows output on its own tick need only wake
// for the end.
class ToolWake {
 public:
  void Notify(ToolActivity activity);
  // Blocks until notified of either activity or `timeout` passes; takes the
  // notification. True if notified.
  bool WaitFor(std::chrono::milliseconds timeout);
  // Takes a pending notification without blocking.
  bool Take();
  // True once the tool's end was notified; stays true.
  bool Ended();
  // The hook is replaced under the lock: once this returns, the old hook is no longer
  // running and will not be called again.
  void SetHook(std::function<void(ToolActivity)> hook);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool pending_ = false;
  bool ended_ = false;
  std::function<void(ToolActivity)> hook_;
};

}  // namespace quillex
