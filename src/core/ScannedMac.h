// MAC addresses as the Kernel tools write them into their result files: six hexadecimal
// numbers separated by single colons, read the way the C library scans
// "%X:%X:%X:%X:%X:%X". A number may have any number of digits; the address keeps its
// low eight bits, while lists and logs show the numbers as they were read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Mac.h"

namespace quillex {

struct ScannedMac {
  std::array<std::uint32_t, 6> numbers{};
  int count = 0;  // numbers read before the first part that did not match

  bool Complete() const { return count == 6; }
  // The low eight bits of each number.
  Mac ToMac() const;
  // "%02X:%02X:%02X:%02X:%02X:%02X" of the numbers as read: 0x1FF shows as "1FF".
  std::string Text() const;
};

// Scans one address starting at `pos` (white space is allowed before each number; the
// colons must follow the numbers directly). `pos` ends where scanning stopped.
ScannedMac ScanColonMac(std::string_view text, std::size_t& pos);

// Scans addresses one after another, as long as each one reads completely; the addresses
// before the first incomplete one are returned. Anything after it is ignored.
std::vector<ScannedMac> ScanColonMacList(std::string_view text);

}  // namespace quillex
