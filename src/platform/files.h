// File-system questions whose answer is the platform's own (attributes, permissions).
#pragma once

#include <filesystem>

namespace quillex::platform {

// True when `path` names an existing file that is not a directory.
bool FileExists(const std::filesystem::path& path);

// True when the platform reports attributes for `path` and they mark a directory.
bool IsDirectory(const std::filesystem::path& path);

// True when `path` is a directory that a child process can be started in (it exists,
// is a directory and may be entered).
bool CanEnterDirectory(const std::filesystem::path& path);

}  // namespace quillex::platform
