/*
 * Reads the upgrade parameters from key=value text and supplies a sample of that text.
 * ParseParamText takes one line at a time, collects the two known keys and stops at the first bad
 * line with its number. Whether the model is a known one is not checked here.
 */
#include "param_file.h"

#include "network.h"

namespace quillex::sim {
namespace {

// Strips spaces and tabs alone; a text of nothing but blanks gives an empty view.
std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

ParamResult ParseParamText(std::string_view text) {
    std::optional<std::string> model;
    std::optional<std::string> firmware;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // The last line may lack a line feed: `end` is then npos, substr takes the rest, and the
        // loop ends.
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counted before blank lines and comments are skipped, so the number in an error matches
        // the line in the file.
        ++lineNumber;
        // Has to come before Trim, which would stop at the CR and leave the blanks in front of it.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = Trim(line);
        if (line.empty() || line.front() == '#') continue;

        const auto fail = [&](const std::string& what) {
            return ParamResult{std::nullopt, "line " + std::to_string(lineNumber) + ": " + what};
        };
        // Splits at the first "=", so a value may hold more of them: "firmware=a=b" gives "a=b".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return fail("expected key=value");
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        // Points at the variable for the key, so the checks below serve both keys; null means the
        // key is unknown.
        std::optional<std::string>* slot = key == "model" ? &model : key == "firmware" ? &firmware : nullptr;
        if (slot == nullptr) return fail("unknown key \"" + std::string(key) + "\"");
        if (value.empty()) return fail("empty value for " + std::string(key));
        if (slot->has_value()) return fail(std::string(key) + " is given twice");
        *slot = std::string(value);
    }
    if (!model) return {std::nullopt, "no model=... line"};
    return {UpgradeParams{*model, firmware.value_or(std::string(kNewFirmware))}, {}};
}

std::string SampleParamText() {
    return "# Upgrade parameters of the Quillex5 target model.\n"
           "# model: the model whose firmware image is built.\n"
           "# firmware: the version line the target reports after the flash.\n"
           "model=Quillex5\n"
           "firmware=" +
           std::string(kNewFirmware) + "\n";
}

}  // namespace quillex::sim
