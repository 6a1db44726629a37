// File-system questions whose answer is the platform's own (attributes, permissions).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/result.h"

namespace quillex::platform {

// True when `path` names an existing file that is not a directory.
bool FileExists(const std::filesystem::path& path);

// True when the platform reports attributes for `path` and they mark a directory.
bool IsDirectory(const std::filesystem::path& path);

// True when `path` is a directory that a child process can be started in (it exists,
// is a directory and may be entered).
bool CanEnterDirectory(const std::filesystem::path& path);

// Appends `bytes` to the file at `path` with a single write, creating the file when
// missing; when the file is new or empty, `prefixWhenEmpty` goes in front of them in the
// same write. A write that cannot be completed (a full disk) is undone, so the file
// never ends in part of `bytes`. nullopt when written, else the system's failure.
std::optional<PlatformFailure> AppendWhole(const std::filesystem::path& path, std::string_view prefixWhenEmpty,
                                           std::string_view bytes);

}  // namespace quillex::platform
