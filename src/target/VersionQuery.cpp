/*
 * Asks the target for its version through a batch tool, stores the checked text in the shared
 * target record, then has the device information refreshed. The Get Version command wraps this
 * query and turns its result into an outcome and a box. It reads the record as well as the
 * returned flag, because the version can succeed while the device information fails.
 */
#include "target/VersionQuery.h"

#include "core/PathText.h"
#include "core/ResultFiles.h"
#include "target/DeviceInfo.h"
#include "target/VersionText.h"
#include "tools/BatchTool.h"

namespace quillex {

namespace {
const BatchTool VersionTool{"version.bat", "verinfo.txt"};
constexpr const char* VersionFailed = "Err: Can't get target's version.";
}  // namespace

bool QueryVersion(AppContext& ctx, const std::string& macText, LogPane* logPane) {
  Log(logPane, "get target's version :");
  std::string& version = ctx.TargetInfo.VersionText;
  version.clear();

  const BatchToolRun run = RunBatchTool(ctx, VersionTool, " " + ctx.CurrentIp + " " + macText);
  if (run.outcome == BatchOutcome::KernelNotEntered) {
    Log(logPane, "Err: Can't change dir to " + PathText(ctx.KernelDir()));
    return false;
  }
  if (run.outcome != BatchOutcome::Ran || run.exitCode < 0) {
    Log(logPane, VersionFailed);
    return false;
  }
  const auto line = ReadFirstLine(run.resultFile, VersionTextBufferSize);
  if (!line) {
    Log(logPane, VersionFailed);
    return false;
  }
  version = *line;
  // The line feed must go before the comparisons: "0.0.1" followed by one would match neither the
  // test below nor a known build.
  RemoveTrailingLineFeed(version);
  // Rejected text stays in VersionText, which is why GetVersion repeats both tests instead of
  // checking only for empty.
  if (version.empty() || version.find("ERROR") != std::string::npos) {
    Log(logPane, VersionFailed);
    return false;
  }
  if (version == "0.0.1") version = "1.2d or earlier";

  // Made before the device information is refreshed, so it shows what was known before.
  Log(logPane, FormatVersionText(version, ctx.TargetInfo));
  Log(logPane, "Ok.");
  return QueryDeviceInfo(ctx, macText, logPane);
}

CommandOutcome GetVersion(AppContext& ctx, LogPane* logPane) {
  CommandOutcome outcome;
  const bool answered = QueryVersion(ctx, MacHyphenText(ctx.UpgradeMac), logPane);
  // The query empties VersionText first, so a usable one was read just now; the device
  // information was then asked for as well.
  const std::string& version = ctx.TargetInfo.VersionText;
  // This runs before the failure return below, so a version read successfully is reported even if
  // the device query then failed.
  if (!version.empty() && version.find("ERROR") == std::string::npos) {
    outcome.version = version;
    outcome.deviceInfo = ctx.TargetInfo.DeviceInfo;
  }
  if (!answered) {
    ShowError(ctx.ui, "Can't get target's version");
    outcome.boxText = "Can't get target's version";
    return outcome;
  }
  outcome.verdict = Verdict::Ok;
  // Formatted anew after the refresh, so the box can show a different device type and information
  // than the line logged during the query.
  outcome.boxText = "Current Version is " + FormatVersionText(version, ctx.TargetInfo);
  ctx.ui.ShowMessage(outcome.boxText, "Success", BoxIcon::None);
  return outcome;
}

}  // namespace quillex
