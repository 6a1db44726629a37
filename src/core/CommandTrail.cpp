/*
 * Keeps what a command met on its way and afterwards names the one event that explains its
 * failure: the two Note methods collect, and DecidingLine picks by a fixed order of precedence.
 */
#include "core/CommandTrail.h"

namespace quillex {

void CommandTrail::NoteLine(const std::string& line) {
  if (!firstError_ && line.starts_with("Err: ")) firstError_ = line;
}

void CommandTrail::NoteToolEnd(const ToolEnd& end) {
  if (end.stopped) {
    if (!stopped_) stopped_ = end;
    return;
  }
  // The last failure wins, unlike the first stop and the first error. Zero and positive codes
  // leave an earlier failure standing.
  if (end.exitCode < 0) failedTool_ = end;
}

std::string StoppedLine(const ToolEnd& end) {
  // Whole seconds, rounded down, as the status line counted them.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(end.duration).count();
  return end.tool + " stopped by you after " + std::to_string(seconds) + " s";
}

std::string ToolExitLine(const ToolEnd& end) {
  return end.tool + " ended with exit code " + std::to_string(end.exitCode);
}

std::string DecidingLine(const CommandTrail& trail) {
  if (trail.Stopped()) return StoppedLine(*trail.Stopped());
  if (trail.FirstError()) return *trail.FirstError();
  if (trail.FailedTool()) return ToolExitLine(*trail.FailedTool());
  return {};
}

}  // namespace quillex
