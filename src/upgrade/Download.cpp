/*
 * Runs one upgrade as a row of gates: the hardware check, the parameter files, then the flashing,
 * where a failed gate ends the command with its outcome so far. The steps talk through
 * ctx.TargetInfo: the check fills DeviceInfo, the flashing updates what the target reports, and
 * the verdict is read from what is left there.
 */
#include "upgrade/Download.h"

#include <string>

#include "core/BuildInfo.h"
#include "target/VersionText.h"
#include "upgrade/HardwareCheck.h"
#include "upgrade/ParamFiles.h"
#include "upgrade/UpgradeFirmware.h"

namespace quillex {

CommandOutcome DownloadFirmware(AppContext& ctx, LogPane* logPane) {
  CommandOutcome outcome;
  std::string reason;
  const HardwareCheck check = CheckHardware(ctx, MacHyphenText(ctx.UpgradeMac), &reason);
  // After an Unreadable check, DeviceInfo may still hold an earlier query's answer, so it is not
  // recorded as this target's.
  if (check != HardwareCheck::Unreadable) outcome.deviceInfoBefore = ctx.TargetInfo.DeviceInfo;
  switch (check) {
    case HardwareCheck::Match: outcome.mismatch = "no"; break;
    case HardwareCheck::Accepted: outcome.mismatch = "overridden"; break;
    case HardwareCheck::Refused: outcome.mismatch = "refused"; break;
    case HardwareCheck::Unreadable: break;
  }
  if (check == HardwareCheck::Refused || check == HardwareCheck::Unreadable) {
    outcome.verdict = check == HardwareCheck::Refused ? Verdict::Refused : Verdict::Failed;
    ctx.ui.ShowMessageWithReason("HW doesn't match, upgrade failed.", "Error", BoxIcon::Error, reason);
    outcome.boxText = "HW doesn't match, upgrade failed.";
    outcome.reason = reason;
    return outcome;
  }
  if (!PrepareParamFiles(ctx)) return outcome;  // it has shown its own box

  // Nothing reads VersionText before the version query rewrites it; emptied here, it
  // tells afterwards whether the target was asked during this upgrade.
  ctx.TargetInfo.VersionText.clear();
  bool upgraded = false;
  {
    // Created only once the plain file is written; the inner block ends its life before a verdict
    // box can keep the command waiting.
    const PlainParamGuard plainFileRemover(ctx);
    upgraded = UpgradeFirmware(ctx, logPane);
  }

  const std::string& version = ctx.TargetInfo.VersionText;
  if (!version.empty() && version.find("ERROR") == std::string::npos) {
    outcome.version = version;
    outcome.deviceInfo = ctx.TargetInfo.DeviceInfo;
  }
  // Both are needed: a flash that reported success but left another version running still counts
  // as a failure.
  if (upgraded && version == BuildFirmwareId) {
    outcome.verdict = Verdict::Ok;
    outcome.boxText = "Upgrade complete. Current Version is " + FormatVersionText(version, ctx.TargetInfo);
    ctx.ui.ShowMessage(outcome.boxText, "Success", BoxIcon::None);
  } else {
    ctx.ui.ShowMessage("Upgrade Fail", "Fail", BoxIcon::Error);
    outcome.boxText = "Upgrade Fail";
  }
  return outcome;
}

}  // namespace quillex
