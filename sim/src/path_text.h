// Paths as UTF-8 text and back. On Windows a path's plain string() is in the ANSI code
// page, which cannot hold every folder name (and throws on what it cannot hold).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quillex::sim {

inline std::string PathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

inline std::filesystem::path PathFromText(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace quillex::sim
