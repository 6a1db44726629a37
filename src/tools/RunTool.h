// Runs one outside program and waits for it while the window stays alive.
//
// The wait never spins: it blocks on the child for a short time-out, then lets the
// window dispatch its events (Ui::PumpEvents), and again, until the program ends. The
// process's current directory is never changed: the program is given its working
// directory instead.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "core/AppContext.h"

namespace quillex {

// How long one wait on the child blocks before the window's events are pumped again.
inline constexpr std::chrono::milliseconds ToolPollInterval{20};

// The exit code the platform reports for a program still running; RunTool returns it
// only when the program's end could never be observed.
inline constexpr int StillActiveCode = 259;

// Runs `path` with `args` in `workingDir` (a relative `path` is taken from there) and
// returns its exit code. Returns -1 when the file is missing, after the box
// "Err: Can't find " + path (the path exactly as given), or, silently, when it cannot be
// started.
int RunTool(AppContext& ctx, const std::string& path, const std::string& args,
            const std::filesystem::path& workingDir);

// The same with the utility's own folder as working directory.
inline int RunTool(AppContext& ctx, const std::string& path, const std::string& args) {
  return RunTool(ctx, path, args, ctx.AppDir);
}

// True when `path` names an existing directory; never shows a message.
bool DirectoryPresent(const std::filesystem::path& path);

}  // namespace quillex
