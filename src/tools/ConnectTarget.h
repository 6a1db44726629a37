// The connection probe: before a flash or a line test, make sure the target answers at
// all. read.exe is asked to reach the target; its exit code alone tells.
#pragma once

#include <string>

#include "core/AppContext.h"

namespace quillex {

// Runs AppDir/Kernel/read.exe with "-i <CurrentIp> -m <macText> -a 0x0" in the utility's
// folder. True when it ended with 0; then UpgradeMac is copied into ProbedMac. Logs
// "Connect to target <mac>:" and "Ok." or "Err: Can't connect to target <mac>" when a
// pane is given. Shows no box of its own.
bool ConnectTarget(AppContext& ctx, const std::string& macText, LogPane* logPane);

}  // namespace quillex
