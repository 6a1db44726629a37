// The Kernel tools. Each runs with its argument words in a Kernel folder, answers from
// the network file there, writes its result file there and returns its exit code:
// 0 when the target answered, kExitNoAnswer when it did not, a negative code when the
// call itself was wrong. program_flash.bat has its own negative codes.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillex::sim {

inline constexpr int kExitNoAnswer = 1;
inline constexpr int kExitUsage = -2;  // wrong or missing argument words
inline constexpr int kExitSetup = -3;  // network file or speed setting unusable, result file unwritable

inline constexpr int kFlashBadWords = -101;
inline constexpr int kFlashBadParams = -102;
inline constexpr int kFlashNoParams = -103;
inline constexpr int kFlashImageFailed = -104;
inline constexpr int kFlashProgramFailed = -105;

struct ToolRun {
    std::filesystem::path kernelDir;     // the network file and the result files live here
    std::optional<double> speedOverride;  // replaces the network file's speed when set
    std::ostream& out;                   // progress, as the tool's console shows it
    std::ostream& err;                   // what went wrong
};

// Runs the tool called `name` (one of kToolNames) with its argument words.
int RunTool(std::string_view name, const std::vector<std::string>& words, const ToolRun& run);

// A speed setting: a number above 0. Empty when the text is not one.
std::optional<double> ParseSpeed(std::string_view text);

}  // namespace quillex::sim
