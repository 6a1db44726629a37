// Reading a tab's MAC edit fields into the shared MAC bytes, and the + / - steps.
//
// A field is meant to hold one byte as two hex digits. A command reads its tab's
// interface address and fields before it runs any tool and stops, after a box, when
// they are not valid.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/AppContext.h"

namespace quillex {

// CurrentIp := the IpText of interface row `interfaceIndex` (-1: none selected); then
// the six Amac texts into UpgradeMac. False after the box "Can't get the Interface IP" or
// "Invalid MAC Address". On a conversion error the bytes read before the bad field keep
// their new values.
bool ReadUpgradeTarget(AppContext& ctx, int interfaceIndex, const std::array<std::string, 6>& fields);

// The same for the Diagnostic tab: Lmac1..6 into LocalMac, then Rmac1..6 into RemoteMac.
bool ReadDiagTargets(AppContext& ctx, int interfaceIndex, const std::array<std::string, 12>& fields);

// The field's text stepped by one, wrapping within a byte, as two upper-case hex digits.
// nullopt when the text is not hexadecimal (the field then stays as it was).
std::optional<std::string> IncrementMacByte(std::string_view text);
std::optional<std::string> DecrementMacByte(std::string_view text);

// The conversion error the + and - buttons report: "'0x<text>' is not a valid integer
// value" (the exception display adds the full stop).
std::string InvalidIntegerMessage(std::string_view text);

}  // namespace quillex
