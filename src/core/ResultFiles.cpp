#include "core/ResultFiles.h"

#include <istream>

namespace quillex {

namespace {

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string TextModeText(std::string_view raw) {
  std::string text;
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;  // CR LF -> LF
    text += raw[i];
  }
  return text;
}

std::string ReadFirstLine(std::istream& in, std::size_t bufferSize) {
  std::string line;
  if (bufferSize < 2) return line;
  const std::size_t limit = bufferSize - 1;
  char c;
  while (line.size() < limit && in.get(c)) {
    if (c == '\r' && in.peek() == '\n') continue;  // text mode: CR LF reads as LF
    line += c;
    if (c == '\n') break;
  }
  // The line lands in a C string: whatever follows a NUL byte is not part of it.
  if (const auto nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
  return line;
}

void RemoveTrailingLineFeed(std::string& line) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
}

std::optional<std::uint32_t> ScanHexNumber(std::string_view text) {
  std::size_t pos = 0;
  return ScanHexNumberAt(text, pos);
}

std::optional<std::uint32_t> ScanHexNumberAt(std::string_view text, std::size_t& pos) {
  std::size_t i = pos;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  // Like strtoul, "%X" takes a sign; a negative number wraps to its unsigned pattern.
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  // The prefix counts only when a digit follows it; "0xZ" reads as the number 0.
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      HexDigit(text[i + 2]) >= 0) {
    i += 2;
  }
  std::uint32_t value = 0;
  bool any = false;
  for (; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
    value = static_cast<std::uint32_t>(value * 16u + static_cast<std::uint32_t>(HexDigit(text[i])));
    any = true;
  }
  if (!any) return std::nullopt;
  pos = i;
  return negative ? static_cast<std::uint32_t>(0u - value) : value;
}

}  // namespace quillex
