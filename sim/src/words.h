// Words on a tool's command line and in its result files: MAC addresses in their two
// text forms, dotted IPv4 addresses, and the splitting of a "key=value" text.
// Pure functions, no I/O; shared by the network model, the tools and the tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillex::sim {

using Mac = std::array<std::uint8_t, 6>;

// The command-line form the utility writes: "02-A7-3C-00-00-01", two upper-case digits
// per byte. Anything else is a wrong word, so a caller that formats MACs differently is
// caught here rather than silently accepted.
std::optional<Mac> ParseCommandMac(std::string_view text);

// The forms a person writes into the network file: hyphens or colons, either case.
std::optional<Mac> ParseLooseMac(std::string_view text);

// "02-A7-3C-00-00-01"
std::string HyphenMac(const Mac& mac);
// "02:A7:3C:00:00:01", the form result files carry.
std::string ColonMac(const Mac& mac);

// Four decimal numbers 0..255 joined by dots, no blanks, no leading "+".
bool IsIpv4(std::string_view text);

// Whole-word decimal integer, optional leading "-"; nothing else.
std::optional<long> ParseInteger(std::string_view text);

}  // namespace quillex::sim
