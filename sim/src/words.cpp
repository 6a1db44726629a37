/*
 * Parses and formats the words that tools take and print. Both MAC parsers share ParseMac and
 * differ only in its two flags, and both formatters share FormatMac. Bad text makes a parser
 * return nullopt or false and not throw, so callers can test a word simply by trying to parse it.
 */
#include "words.h"

#include <charconv>
#include <cstdio>

namespace quillex::sim {
namespace {

// Gives -1 for anything that is not a digit, which ParseMac tests before it combines two digits.
int HexDigit(char c, bool upperOnly) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (!upperOnly && c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<Mac> ParseMac(std::string_view text, bool upperOnly, bool allowColon) {
    // Six digit pairs and five separators make 17 characters. The loop relies on this length: its
    // last index is 5 * 3 + 1 = 16.
    if (text.size() != 17) return std::nullopt;
    const char separator = text[2];
    if (separator != '-' && !(allowColon && separator == ':')) return std::nullopt;
    Mac mac{};
    for (std::size_t i = 0; i < mac.size(); ++i) {
        const std::size_t at = i * 3;
        // The separator found at index 2 must return in every gap, so a mix of "-" and ":" is
        // refused.
        if (i > 0 && text[at - 1] != separator) return std::nullopt;
        const int high = HexDigit(text[at], upperOnly);
        const int low = HexDigit(text[at + 1], upperOnly);
        if (high < 0 || low < 0) return std::nullopt;
        mac[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return mac;
}

std::string FormatMac(const Mac& mac, char separator) {
    // 17 characters and the closing zero.
    char buffer[18];
    std::snprintf(buffer, sizeof buffer, "%02X%c%02X%c%02X%c%02X%c%02X%c%02X", mac[0], separator,
                  mac[1], separator, mac[2], separator, mac[3], separator, mac[4], separator,
                  mac[5]);
    return buffer;
}

}  // namespace

std::optional<Mac> ParseCommandMac(std::string_view text) { return ParseMac(text, true, false); }

std::optional<Mac> ParseLooseMac(std::string_view text) { return ParseMac(text, false, true); }

std::string HyphenMac(const Mac& mac) { return FormatMac(mac, '-'); }

std::string ColonMac(const Mac& mac) { return FormatMac(mac, ':'); }

bool IsIpv4(std::string_view text) {
    int parts = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part =
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // An empty part catches "1..2" and a trailing dot. The limit of three digits keeps stoi
        // below from overflowing.
        if (part.empty() || part.size() > 3) return false;
        for (char c : part)
            if (c < '0' || c > '9') return false;
        if (std::stoi(std::string(part)) > 255) return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts == 4;
}

std::optional<long> ParseInteger(std::string_view text) {
    long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars takes neither blanks nor a leading "+", and ptr != end refuses a number with
    // something after it.
    if (ec != std::errc{} || ptr != end || text.empty()) return std::nullopt;
    return value;
}

}  // namespace quillex::sim
