/*
 * Converts MAC bytes to text and hex text to numbers; both MAC forms share JoinBytes and differ
 * only in the separator.
 */
#include "core/Mac.h"

#include <cstdio>
#include <limits>

namespace quillex {

namespace {

std::string JoinBytes(const Mac& mac, char separator) {
  std::string text;
  // Six bytes of two digits plus five separators make 17 characters.
  text.reserve(17);
  for (std::size_t i = 0; i < mac.bytes.size(); ++i) {
    if (i != 0) text += separator;
    text += HexByteText(mac.bytes[i]);
  }
  return text;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string MacHyphenText(const Mac& mac) { return JoinBytes(mac, '-'); }

std::string MacColonText(const Mac& mac) { return JoinBytes(mac, ':'); }

std::optional<unsigned long> ReadHexField(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned long value = 0;
  for (char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    // Tested before the shift: a value with any of its top four bits set would lose them, so
    // overflow gives nullopt. Leading zeros never trigger it.
    if (value > (std::numeric_limits<unsigned long>::max() >> 4)) return std::nullopt;
    value = (value << 4) | static_cast<unsigned long>(digit);
  }
  return value;
}

std::string HexByteText(std::uint8_t value) {
  char buffer[3];
  std::snprintf(buffer, sizeof buffer, "%02X", static_cast<unsigned>(value));
  return buffer;
}

}  // namespace quillex
