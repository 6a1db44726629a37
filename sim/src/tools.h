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
    std::filesystem::path kernelDir;     // the result files live here, and the network file
    std::optional<double> speedOverride;  // replaces the network file's speed when set
    std::ostream& out;                   // progress, as the tool's console shows it
    std::ostream& err;                   // what went wrong
    // Where the network file is when it is not in kernelDir: the Kernel folder a work
    // copy was made from, so every copy's tools answer from one network.
    std::filesystem::path networkDir = {};

    const std::filesystem::path& NetworkDir() const { return networkDir.empty() ? kernelDir : networkDir; }
};

// The name of the file a work copy of a utility folder holds beside its Kernel folder:
// one line, the folder the copy was made from.
inline constexpr const char* kWorkCopyFileName = ".work-copy";

// The Kernel folder whose network the tools in `kernelDir` answer from: the original's
// when `kernelDir` is the Kernel folder of a work copy, else `kernelDir` itself.
std::filesystem::path NetworkDirFor(const std::filesystem::path& kernelDir);

// Runs the tool called `name` (one of kToolNames) with its argument words.
int RunTool(std::string_view name, const std::vector<std::string>& words, const ToolRun& run);

// A speed setting: a number above 0. Empty when the text is not one.
std::optional<double> ParseSpeed(std::string_view text);

}  // namespace quillex::sim
