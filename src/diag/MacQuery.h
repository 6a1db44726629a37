// Asking the target behind the chosen interface for its MAC address (query_address.bat),
// and the Upgrade tab's query command built on it.
#pragma once

#include "core/AppContext.h"

namespace quillex {

// Runs query_address.bat with CurrentIp and reads "%X:%X:%X:%X:%X:%X" from
// query_address.tmp. True, with the low eight bits of the six numbers in `destination`,
// when all six were read; otherwise `destination` is left alone. Logs its header, the
// address as read and "Ok.", or an "Err: " line, when a pane is given.
bool QueryTargetMac(AppContext& ctx, Mac& destination, LogPane* logPane);

// The Upgrade tab's query once its fields have been read into UpgradeMac: queries the
// target into UpgradeMac, with the box "Can't query MAC address." on failure. Returns
// the address the six fields show afterwards, in every case.
Mac UpgradeMacQuery(AppContext& ctx, LogPane* logPane);

}  // namespace quillex
