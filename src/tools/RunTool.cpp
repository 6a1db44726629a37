#include "tools/RunTool.h"

#include "core/PathText.h"
#include "platform/files.h"
#include "platform/process.h"

namespace quillex {

int RunTool(AppContext& ctx, const std::string& path, const std::string& args,
            const std::filesystem::path& workingDir) {
  std::filesystem::path program = PathFromText(path);
  if (program.is_relative()) program = workingDir / program;
  if (!platform::FileExists(program)) {
    ShowError(ctx.ui, "Err: Can't find " + path);
    return -1;
  }

  auto child = platform::StartProcess(program, args, workingDir);
  if (!child) return -1;

  ctx.ui.ToolStarted(PathText(program.filename()));
  int exitCode = StillActiveCode;
  for (;;) {
    const platform::WaitResult result = child->WaitFor(ToolPollInterval);
    if (result.state == platform::WaitState::Failed) break;
    if (result.state == platform::WaitState::Exited) exitCode = result.exitCode;
    ctx.ui.PumpEvents();
    if (result.state == platform::WaitState::Exited) break;
  }
  ctx.ui.ToolFinished();
  return exitCode;
}

bool DirectoryPresent(const std::filesystem::path& path) { return platform::IsDirectory(path); }

}  // namespace quillex
