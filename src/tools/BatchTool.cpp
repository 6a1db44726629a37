/*
 * Runs a batch tool in the Kernel folder after clearing its old result file, and reports how far
 * it got; the caller judges the exit code and reads the file.
 */
#include "tools/BatchTool.h"

#include <system_error>

#include "core/PathText.h"
#include "platform/files.h"
#include "tools/RunTool.h"

namespace quillex {

bool RemoveStaleResult(AppContext& ctx, const std::filesystem::path& resultFile) {
  std::error_code error;
  std::filesystem::remove(resultFile, error);
  if (error) {
    std::error_code ignored;
    // What counts is that the file is gone, so a removal error is ignored if the file no longer
    // exists.
    if (!std::filesystem::exists(resultFile, ignored)) return true;
    ShowError(ctx.ui, "Can't delete " + PathText(resultFile) + ": " + error.message());
    return false;
  }
  return true;
}

BatchToolRun RunBatchTool(AppContext& ctx, const BatchTool& tool, const std::string& args) {
  BatchToolRun run;
  const std::filesystem::path kernel = ctx.KernelDir();
  if (!tool.resultFile.empty()) {
    run.resultFile = kernel / tool.resultFile;
    if (!RemoveStaleResult(ctx, run.resultFile)) {
      run.outcome = BatchOutcome::StaleResultKept;
      return run;
    }
  }
  if (!platform::CanEnterDirectory(kernel)) {
    run.outcome = BatchOutcome::KernelNotEntered;
    return run;
  }
  // A bare name still resolves inside Kernel, because RunTool takes relative paths from the
  // working directory passed to it.
  const std::string path = tool.byFullPath ? PathText(kernel / tool.name) : tool.name;
  run.exitCode = RunTool(ctx, path, args, kernel);
  run.outcome = BatchOutcome::Ran;
  return run;
}

}  // namespace quillex
