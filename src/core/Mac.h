// A target's MAC address and its text forms.
//
// Tools are told a MAC as "02-A7-3C-00-00-01"; discovered addresses are shown as
// "02:A7:3C:00:00:01". The MAC edit fields hold one byte each as hexadecimal text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillex {

struct Mac {
  std::array<std::uint8_t, 6> bytes{};

  friend bool operator==(const Mac&, const Mac&) = default;
};

// "%02X-%02X-%02X-%02X-%02X-%02X"
std::string MacHyphenText(const Mac& mac);
// "%02X:%02X:%02X:%02X:%02X:%02X"
std::string MacColonText(const Mac& mac);

// Reads a MAC edit field the way the run time reads "0x" + text: one or more hex digits
// (either case) and nothing else, no blank, no sign, no second prefix. Any length of
// digits is read; the caller decides what range it accepts.
std::optional<unsigned long> ReadHexField(std::string_view text);

// Two upper-case hex digits, as the utility writes a MAC field.
std::string HexByteText(std::uint8_t value);

}  // namespace quillex
