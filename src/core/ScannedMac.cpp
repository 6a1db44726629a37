/*
 * Reads colon-separated hexadecimal numbers into addresses and turns them back into text or bytes.
 * The list scan calls the single scan on one shared position, so each address starts where the
 * previous one stopped.
 */
#include "core/ScannedMac.h"

#include <cstdio>

#include "core/ResultFiles.h"

namespace quillex {

Mac ScannedMac::ToMac() const {
  Mac mac;
  for (std::size_t i = 0; i < numbers.size(); ++i) mac.bytes[i] = static_cast<std::uint8_t>(numbers[i] & 0xFFu);
  return mac;
}

std::string ScannedMac::Text() const {
  std::string text;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    // Eight digits, the most a 32-bit number needs, and the NUL fit.
    char number[12];
    std::snprintf(number, sizeof number, "%02X", static_cast<unsigned>(numbers[i]));
    if (i != 0) text += ':';
    text += number;
  }
  return text;
}

ScannedMac ScanColonMac(std::string_view text, std::size_t& pos) {
  ScannedMac mac;
  for (std::size_t i = 0; i < mac.numbers.size(); ++i) {
    if (i != 0) {
      // "1A:2B" stops here with count 2, so Complete() is false.
      if (pos >= text.size() || text[pos] != ':') break;
      ++pos;
    }
    const auto number = ScanHexNumberAt(text, pos);
    if (!number) break;
    mac.numbers[i] = *number;
    ++mac.count;
  }
  return mac;
}

std::vector<ScannedMac> ScanColonMacList(std::string_view text) {
  std::vector<ScannedMac> list;
  std::size_t pos = 0;
  for (;;) {
    ScannedMac mac = ScanColonMac(text, pos);
    if (!mac.Complete()) break;
    list.push_back(mac);
  }
  return list;
}

}  // namespace quillex
