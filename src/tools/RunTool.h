// Runs one outside program and waits for it while the window stays alive.
//
// The wait is driven by events: the platform's watcher wakes it when the tool ends (and,
// for a front end that wants it, when the tool writes), the window wakes it for its own
// events (Ui::WaitForTool), and it never wakes on a tick of its own. What the tool wrote
// is handed to the front end whenever it asks during the wait and each time the wait
// returns, and kept (its last MiB) in the run's record; a front end that asks each second
// may have a slow tool's output read only when it asks. Stop Tool, once confirmed, asks
// the tool to end and ends it ToolStopGrace later if it has not; the run then counts as
// failed (-1). The process's current directory is never changed: the program is given
// its working directory instead. The tool's standard input is what the front end says
// (Ui::ToolInputSource); with a pipe, the person's answers (Ui::TakeToolAnswer) are handed
// to it as they come, so a tool that asks waits for them and Stop Tool still ends it.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "core/AppContext.h"

namespace quillex {

// How long one wait blocks, at most, in a front end that has no event loop of its own.
inline constexpr std::chrono::milliseconds ToolPollInterval = Ui::ToolEventInterval;

// How long a tool asked to stop may take before it is ended by force.
inline constexpr std::chrono::milliseconds ToolStopGrace{3000};

// The exit code the platform reports for a program still running; RunTool returns it
// only when the program's end could never be observed.
inline constexpr int StillActiveCode = 259;

// Runs `path` with `args` in `workingDir` (a relative `path` is taken from there) and
// returns its exit code. Returns -1 when the file is missing, after the box
// "Err: Can't find " + path (the path exactly as given), or, silently, when it cannot be
// started or was stopped.
int RunTool(AppContext& ctx, const std::string& path, const std::string& args,
            const std::filesystem::path& workingDir);

// The same with the utility's own folder as working directory.
inline int RunTool(AppContext& ctx, const std::string& path, const std::string& args) {
  return RunTool(ctx, path, args, ctx.AppDir);
}

// True when `path` names an existing directory; never shows a message.
bool DirectoryPresent(const std::filesystem::path& path);

}  // namespace quillex
