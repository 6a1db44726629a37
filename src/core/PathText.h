// Paths as the program's own text (UTF-8, like every std::string it shows or passes on)
// and back. std::filesystem::path's plain string() and its std::string constructor use
// the ANSI code page on Windows, which drops the characters it lacks and garbles the
// rest in message boxes and logs; these two never do.
#pragma once

#include <filesystem>
#include <string>

namespace quillex {

std::string PathText(const std::filesystem::path& path);
std::filesystem::path PathFromText(const std::string& text);

}  // namespace quillex
