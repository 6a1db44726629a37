#include "tools/RunTool.h"

#include "core/PathText.h"
#include "platform/files.h"
#include "platform/process.h"

namespace quillex {

namespace {

using Clock = std::chrono::steady_clock;

// The longest the wait sleeps without a reason to wake; only a front end whose events
// come from PumpEvents alone wakes sooner (see Ui::WaitForTool).
constexpr std::chrono::milliseconds IdleWait{std::chrono::hours(1)};

}  // namespace

int RunTool(AppContext& ctx, const std::string& path, const std::string& args,
            const std::filesystem::path& workingDir) {
  std::filesystem::path program = PathFromText(path);
  if (program.is_relative()) program = workingDir / program;
  if (!platform::FileExists(program)) {
    ShowError(ctx.ui, "Err: Can't find " + path);
    return -1;
  }

  ToolRunRecord record;
  record.commandLine = "\"" + PathText(program) + "\" " + args;
  record.workingDirectory = PathText(workingDir);
  record.started = std::chrono::system_clock::now();
  const Clock::time_point start = Clock::now();

  ToolWake wake;
  auto child = platform::StartProcess(
      program, args, workingDir, [&wake](ToolActivity activity) { wake.Notify(activity); }, ctx.ui.ToolInputSource());
  if (!child) return -1;
  if (ctx.ui.TakesToolOutputEachSecond()) child->OutputTakenEachSecond();

  ctx.ui.ToolStarted(PathText(program.filename()));
  OutputTail output;
  const auto takeOutput = [&] {
    const std::string bytes = child->TakeOutput();
    if (bytes.empty()) return;
    output.Append(bytes);
    ctx.ui.ToolOutput(bytes);
  };

  int exitCode = StillActiveCode;
  bool stopped = false;  // Stop Tool was confirmed and the tool asked to end
  bool killed = false;   // ... and, ToolStopGrace later, ended by force
  Clock::time_point killAt;
  for (;;) {
    const platform::WaitResult result = child->WaitFor(std::chrono::milliseconds(0));
    takeOutput();
    // An answer that comes as the tool ends is lost with it, as a key pressed then would be.
    if (const auto answer = ctx.ui.TakeToolAnswer()) {
      if (!child->WriteInput(*answer)) ctx.ui.ToolAnswerNotTaken();
    }
    if (result.state == platform::WaitState::Failed) break;
    if (result.state == platform::WaitState::Exited) {
      exitCode = result.exitCode;
      ctx.ui.PumpEvents();
      break;
    }
    if (!stopped && ctx.ui.ToolStopRequested()) {
      child->Terminate();
      stopped = true;
      killAt = Clock::now() + ToolStopGrace;
    }
    std::chrono::milliseconds timeout = IdleWait;
    if (stopped && !killed) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(killAt - Clock::now());
      if (left.count() > 0) {
        timeout = left;
      } else {
        child->Kill();
        killed = true;
      }
    }
    ctx.ui.WaitForTool(wake, timeout, takeOutput);
  }
  // A stopped tool failed to run, whatever its end reported: the caller's failure path
  // follows as for a tool that could not be started.
  if (stopped) exitCode = -1;
  ctx.ui.ToolFinished();

  record.duration = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  record.exitCode = exitCode;
  record.stopped = stopped;
  record.output = output.Text();
  record.outputTruncated = output.Truncated() || child->OutputDropped();
  if (CommandTrail* trail = ctx.ui.Trail()) {
    trail->NoteToolEnd({PathText(program.filename()), exitCode, record.duration, stopped});
  }
  ctx.ui.ToolRunRecorded(record);
  return exitCode;
}

bool DirectoryPresent(const std::filesystem::path& path) { return platform::IsDirectory(path); }

}  // namespace quillex
