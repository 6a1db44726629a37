/*
 * Holds small decisions about a tool's input and a target's version, kept apart from the commands
 * that use them.
 */
#include "cli/ToolInputChoice.h"

#include "target/VersionQuery.h"

namespace quillex::cli {

ToolInput ChooseToolInput(bool noInput, bool answerYes, bool inputIsTerminal) {
  // --no-input wins outright; --yes matters only when the input is not a terminal.
  if (noInput || (answerYes && !inputIsTerminal)) return ToolInput::Null;
  return ToolInput::Inherit;
}

std::optional<std::string> ReadVersionFirst(AppContext& ctx, const std::string& macText, LogPane* logPane) {
  if (!QueryVersion(ctx, macText, logPane)) return std::nullopt;
  return ctx.TargetInfo.VersionText;
}

std::string SummaryVersion(const std::string& version) { return version.empty() ? "(not read)" : version; }

}  // namespace quillex::cli
