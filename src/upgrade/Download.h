// The Download command: one whole firmware upgrade of the Upgrade tab's target.
#pragma once

#include "core/AppContext.h"
#include "core/CommandOutcome.h"

namespace quillex {

// The Download command once the Upgrade tab's fields have been read (CurrentIp,
// UpgradeMac): hardware check, plain parameter file, upgrade, and the verdict in a box.
// Success only when the target then reports exactly BuildFirmwareId. The plain
// parameter file is gone afterwards on every path that wrote it, exceptions included.
// Refused when the user said No to a hardware mismatch.
CommandOutcome DownloadFirmware(AppContext& ctx, LogPane* logPane);

}  // namespace quillex
