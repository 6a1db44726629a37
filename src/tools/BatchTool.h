// The steps every batch tool of the Kernel folder is run with: its stale result file is
// deleted, the Kernel folder must be enterable, the tool runs there, and the caller then
// reads the result file by its absolute path. The process's current directory never
// moves, so a nested or overlapping command cannot leave it wrong.
#pragma once

#include <filesystem>
#include <string>

#include "core/AppContext.h"

namespace quillex {

enum class BatchOutcome {
  Ran,                 // the tool was run (or RunTool reported why not); see exitCode
  KernelNotEntered,    // Kernel is missing, not a folder or not accessible: nothing ran,
                       // the caller gives its "can't change dir" report
  StaleResultKept,     // an old result file could not be deleted: nothing ran, a box
                       // said why; the caller must not read the result file
};

struct BatchToolRun {
  BatchOutcome outcome = BatchOutcome::KernelNotEntered;
  int exitCode = -1;
  std::filesystem::path resultFile;  // AppDir/Kernel/<result file>, empty if none
};

struct BatchTool {
  std::string name;        // e.g. "version.bat"
  std::string resultFile;  // e.g. "verinfo.txt"; empty when the tool leaves none
  bool byFullPath = false; // run as AppDir/Kernel/<name> instead of the bare name
};

// Deletes a result file left by an earlier run. False, after a box saying why, when it
// exists and cannot be deleted: reading it afterwards would report stale data as new.
bool RemoveStaleResult(AppContext& ctx, const std::filesystem::path& resultFile);

BatchToolRun RunBatchTool(AppContext& ctx, const BatchTool& tool, const std::string& args);

}  // namespace quillex
