// Before anything is written to a target: does its hardware configuration match the one
// this build's firmware is made for? get_devinf.bat tells; on a mismatch the user decides.
#pragma once

#include <string>
#include <string_view>

#include "core/AppContext.h"

namespace quillex {

// The text between the first "hw=" and the first " pin=" of a device information line,
// e.g. "Phone 4-20 #1.0". A line without "hw=" is taken from its third character on, as
// if the marker stood at its start; a line without " pin=", or with it before the
// value's start, gives "".
std::string HardwareConfigValue(std::string_view deviceInfo);

// The configuration name of a value read as "%s %s #%s": the three words joined by "_"
// ("Phone 4-20 #1.0" gives "Phone_4-20_1.0"). A word the value does not have is empty; a
// word longer than its width (19, 11, 11 characters) is cut to it.
std::string ComposeHardwareConfig(std::string_view value);

enum class HardwareCheck {
  Match,
  Accepted,    // a mismatch the user agreed to
  Refused,     // a mismatch the user said No to
  Unreadable,  // get_devinf.bat did not run, failed or left no result
};

// Runs get_devinf.bat for `macText` over CurrentIp, keeps the first line of its result
// in TargetInfo.DeviceInfo and compares the configuration in it with BuildHwConfig,
// ignoring letter case. On a mismatch it asks the user whether to go on. Shows no box and
// writes no log line of its own. When the configuration could not be read (or read as
// empty), `reason`, if given, says why in a sentence: the box that follows speaks of a
// mismatch, and its details and the job record must send the technician after the real
// fault.
HardwareCheck CheckHardware(AppContext& ctx, const std::string& macText, std::string* reason = nullptr);

// CheckHardware as a yes or no: true when the Download may go on.
bool CheckHardwareConfig(AppContext& ctx, const std::string& macText);

}  // namespace quillex
