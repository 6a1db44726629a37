#include "cli/MacList.h"

#include <algorithm>
#include <cctype>

namespace quillex::cli {

namespace {

std::string_view Trimmed(std::string_view text) {
  // std::isspace is undefined for negative values, hence the cast.
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Mac> ParseMacText(std::string_view text) {
  text = Trimmed(text);
  // Six pairs of digits and five separators make 17; the fixed indexes below rely on it.
  if (text.size() != 17) return std::nullopt;
  const char separator = text[2];
  if (separator != '-' && separator != ':') return std::nullopt;
  Mac mac;
  for (std::size_t i = 0; i < mac.bytes.size(); ++i) {
    // For i = 2 the digits are at 6 and 7 and the separator before them at 5; "3C" gives 3 * 16 +
    // 12 = 60.
    const std::size_t at = i * 3;
    if (i > 0 && text[at - 1] != separator) return std::nullopt;
    const int high = HexDigit(text[at]);
    const int low = HexDigit(text[at + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    mac.bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return mac;
}

std::variant<std::vector<Mac>, MacListProblem> ParseMacList(std::string_view text) {
  std::vector<Mac> macs;
  std::vector<int> lineNumbers;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    std::string_view content = line.substr(0, line.find('#'));
    content = Trimmed(content);
    if (content.empty()) continue;
    const auto mac = ParseMacText(content);
    if (!mac) return MacListProblem{lineNumber, std::string(Trimmed(line)), 0};
    if (const auto before = std::find(macs.begin(), macs.end(), *mac); before != macs.end()) {
      const int first = lineNumbers[static_cast<std::size_t>(before - macs.begin())];
      return MacListProblem{lineNumber, std::string(Trimmed(line)), first};
    }
    macs.push_back(*mac);
    lineNumbers.push_back(lineNumber);
  }
  return macs;
}

}  // namespace quillex::cli
