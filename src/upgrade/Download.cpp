#include "upgrade/Download.h"

#include <string>

#include "core/BuildInfo.h"
#include "target/VersionText.h"
#include "upgrade/HardwareCheck.h"
#include "upgrade/ParamFiles.h"
#include "upgrade/UpgradeFirmware.h"

namespace quillex {

void DownloadFirmware(AppContext& ctx, LogPane* logPane) {
  if (!CheckHardwareConfig(ctx, MacHyphenText(ctx.UpgradeMac), logPane)) {
    ShowError(ctx.ui, "HW doesn't match, upgrade failed.");
    return;
  }
  if (!PrepareParamFiles(ctx)) return;

  bool upgraded = false;
  {
    const PlainParamGuard plainFileRemover(ctx);
    upgraded = UpgradeFirmware(ctx, logPane);
  }

  const std::string& version = ctx.TargetInfo.VersionText;
  if (upgraded && version == BuildFirmwareId) {
    ctx.ui.ShowMessage("Upgrade complete. Current Version is " + FormatVersionText(version, ctx.TargetInfo),
                       "Success", BoxIcon::None);
  } else {
    ctx.ui.ShowMessage("Upgrade Fail", "Fail", BoxIcon::Error);
  }
}

}  // namespace quillex
