/*
 * Turns a typed list into targets in two steps: ReadFleetList judges the text line by line, and
 * FleetListTargets then takes the lines that have a mac. An entry from ReadFleetList has either a
 * mac or a problem, not both, and that is what keeps bad lines out of the targets.
 */
#include "fleet/FleetList.h"

#include <algorithm>
#include <cctype>

namespace quillex {

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<Mac> ParseMac(std::string_view text) {
  // Six bytes of two digits with five separators make 17 characters; without separators they make
  // 12.
  const bool joined = text.size() == 17;
  if (!joined && text.size() != 12) return std::nullopt;
  // The first separator sets the rule for the rest, so 02-A7:3C:00:00:01 is refused.
  const char separator = joined ? text[2] : '\0';
  if (joined && separator != '-' && separator != ':') return std::nullopt;
  Mac mac;
  for (std::size_t i = 0; i < 6; ++i) {
    const std::size_t at = joined ? i * 3 : i * 2;
    const int high = HexDigit(text[at]);
    const int low = HexDigit(text[at + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // No separator follows the last byte; text[17] would be past the end.
    if (joined && i < 5 && text[at + 2] != separator) return std::nullopt;
    mac.bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return mac;
}

}  // namespace

std::vector<FleetListLine> ReadFleetList(std::string_view text) {
  std::vector<FleetListLine> lines;
  std::vector<Mac> seen;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Without a '#', find gives npos and substr keeps the whole line.
    const std::string_view content = Trimmed(line.substr(0, line.find('#')));
    if (content.empty()) continue;
    FleetListLine entry{number, std::string(line), ParseMac(content), {}};
    if (!entry.mac) {
      entry.problem = "not a MAC address";
    } else if (std::find(seen.begin(), seen.end(), *entry.mac) != seen.end()) {
      // The parsed bytes are compared, so 02a73c000001 repeats 02-A7-3C-00-00-01 despite its
      // spelling. Dropping the mac keeps the line out of FleetListTargets.
      entry.mac.reset();
      entry.problem = "listed before";
    } else {
      seen.push_back(*entry.mac);
    }
    lines.push_back(std::move(entry));
  }
  return lines;
}

std::vector<Mac> FleetListTargets(const std::vector<FleetListLine>& lines) {
  std::vector<Mac> targets;
  for (const FleetListLine& line : lines) {
    if (line.mac) targets.push_back(*line.mac);
  }
  return targets;
}

}  // namespace quillex
