// The version query (version.bat → verinfo.txt), and the Get Version command built on it.
#pragma once

#include <string>

#include "core/AppContext.h"
#include "core/CommandOutcome.h"

namespace quillex {

// Reads the target's version into TargetInfo.VersionText ("0.0.1" shown as
// "1.2d or earlier"), logs its display text, then queries the device information.
// True when both succeeded.
bool QueryVersion(AppContext& ctx, const std::string& macText, LogPane* logPane);

// The Get Version command once the Upgrade tab's fields have been read: queries
// UpgradeMac and shows "Current Version is ..." (caption "Success") or
// "Can't get target's version". The outcome carries the version and device information
// read, also when only the version was.
CommandOutcome GetVersion(AppContext& ctx, LogPane* logPane);

}  // namespace quillex
