// A target's device type and device information line, from get_device_type.bat and
// get_devinf.bat.
#pragma once

#include <string>

#include "core/AppContext.h"

namespace quillex {

// Runs both tools for `macText` over CurrentIp and fills TargetInfo.DeviceType and
// TargetInfo.DeviceInfo. True when both result files were read. A device type file that
// does not begin with a hexadecimal number gives device type 0.
bool QueryDeviceInfo(AppContext& ctx, const std::string& macText, LogPane* logPane);

// The first line of a get_devinf.tmp as the device information keeps it (at most 511
// characters, its line feed kept when it fits); nullopt when the file cannot be opened.
std::optional<std::string> ReadDeviceInfoLine(const std::filesystem::path& file);

}  // namespace quillex
