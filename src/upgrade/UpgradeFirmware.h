// The upgrade proper: check what the tool set needs, probe the target, flash it with
// program_flash.bat, let it settle and read its version back. Every step is logged; the
// Download command judges the result.
#pragma once

#include <chrono>

#include "core/AppContext.h"

namespace quillex {

// How long a freshly flashed target is given before its version is asked.
inline constexpr std::chrono::milliseconds FlashSettleTime{1000};

// Expects CurrentIp and UpgradeMac read and the plain parameter file written. True when
// program_flash.bat reported success and the version and device information queries
// that follow it succeeded; TargetInfo then holds what the target reported.
bool UpgradeFirmware(AppContext& ctx, LogPane* logPane);

}  // namespace quillex
