// Reading the file of targets that --macs names, within bounds: a fleet list is a few
// hundred short lines, and anything far larger (a log given by mistake) is refused before
// it is read whole; anything but a regular file (a FIFO, a device) is refused unread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "core/Mac.h"

namespace quillex::cli {

inline constexpr std::size_t MaxMacFileBytes = 1024 * 1024;
inline constexpr std::size_t MaxMacLineCharacters = 1000;

// The targets the file lists, in order; or the message that refuses it (after "--macs:
// "), naming the limit it breaks or the line that is not a MAC address (quoted short and
// terminal-safe).
std::variant<std::vector<Mac>, std::string> ReadMacFile(const std::filesystem::path& path,
                                                        const std::string& shownName);

}  // namespace quillex::cli
