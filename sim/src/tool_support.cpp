/*
 * Checks a tool's argument words against a pattern, sleeps for simulated time and writes result
 * files. CheckWords splits the pattern at blanks and looks each piece up in kWordKinds: a piece
 * found there is tested by that row's function, any other must match the argument literally.
 * RunQuery does this check first, because its answer functions later use the parsed words without
 * testing them again.
 */
#include "tool_support.h"
#include "path_text.h"

#include <chrono>
#include <fstream>
#include <ostream>
#include <thread>

namespace quillex::sim {
namespace {

struct WordKind {
    std::string_view name;
    std::string_view example;
    bool (*fits)(const std::string&);
};

// Both bounds are included. A word that is not wholly a number fails as well, e.g. "25%5".
bool FitsRange(const std::string& word, long low, long high) {
    const auto value = ParseInteger(word);
    return value && *value >= low && *value <= high;
}

const WordKind kWordKinds[] = {
    {"IP", "an IPv4 address such as 192.0.2.2", [](const std::string& w) { return IsIpv4(w); }},
    {"MAC", "a MAC such as 02-A7-3C-00-00-01 (upper-case, hyphens)",
     [](const std::string& w) { return ParseCommandMac(w).has_value(); }},
    {"ADDRESS", "a hexadecimal address such as 0x0",
     [](const std::string& w) {
         // The size test refuses a bare "0x", in which find_first_not_of would find nothing wrong.
         return w.size() > 2 && w.starts_with("0x") &&
                w.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
     }},
    {"PE", "a payload encoding setting from 0 to 255", [](const std::string& w) { return FitsRange(w, 0, 255); }},
    {"SIZE", "a packet size from 64 to 1518", [](const std::string& w) { return FitsRange(w, 64, 1518); }},
    {"COUNT", "a packet count from 1 to 1000000", [](const std::string& w) { return FitsRange(w, 1, 1000000); }},
    {"CONFIG", "a hardware configuration such as Phone_4-20_1.0",
     [](const std::string& w) { return HardwareFromConfigWord(w).has_value(); }},
    {"FILE", "a file path such as ..\\Tool\\prm_Quillex5.inf", [](const std::string& w) { return !w.empty(); }},
};

const WordKind* FindKind(std::string_view name) {
    for (const WordKind& kind : kWordKinds)
        if (kind.name == name) return &kind;
    return nullptr;
}

}  // namespace

std::string CheckWords(std::string_view tool, std::string_view pattern, const std::vector<std::string>& words) {
    std::vector<std::string_view> expected;
    for (std::size_t start = 0; start < pattern.size();) {
        // "IP MAC" gives "IP" (blank at 2, next start 3); then no blank is found, min turns npos
        // into the length 6, and the loop ends after "MAC".
        const std::size_t blank = std::min(pattern.find(' ', start), pattern.size());
        expected.push_back(pattern.substr(start, blank - start));
        start = blank + 1;
    }
    const std::string usage = "usage: " + std::string(tool) + " " + std::string(pattern);
    if (words.size() != expected.size())
        return "expected " + std::to_string(expected.size()) + " argument words, got " +
               std::to_string(words.size()) + "\n" + usage;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const WordKind* kind = FindKind(expected[i]);
        const bool fits = kind ? kind->fits(words[i]) : words[i] == expected[i];
        if (!fits)
            return "word " + std::to_string(i + 1) + " \"" + words[i] + "\" is not " +
                   (kind ? std::string(kind->example) : "\"" + std::string(expected[i]) + "\"") + "\n" + usage;
    }
    return {};
}

void Pause(double seconds, double speed) {
    // 3 seconds at speed 200 take 15 ms. The speed must be above 0, as ParseSpeed demands of the
    // text it reads.
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds / speed));
}

double SpeedOf(const ToolRun& run, const Network& network) { return run.speedOverride.value_or(network.speed); }

bool WriteResultFile(const ToolRun& run, std::string_view name, const std::string& text) {
    const auto path = run.kernelDir / name;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Without the flush the text could still sit in the buffer and a failed write would go
    // unnoticed. A failed open shows in the same test.
    file.flush();
    if (!file) {
        run.err << "cannot write " << PathText(path) << '\n';
        return false;
    }
    return true;
}

std::optional<double> ParseSpeed(std::string_view text) {
    try {
        std::size_t used = 0;
        const double value = std::stod(std::string(text), &used);
        // stod stops at the first character it cannot use, so "2x" gives used = 1 of 2 and is
        // refused. Text without a number makes it throw, which ends in nullopt too.
        if (used == text.size() && value > 0) return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace quillex::sim
