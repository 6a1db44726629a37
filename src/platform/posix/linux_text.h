// Small helpers the Linux readers share: reading a small file with plain system calls,
// and the word and line handling their configuration formats need. Internal to the
// files behind linux_net.h.
#pragma once

#include <fcntl.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillex::platform::linuxnet {

// Larger than any file these readers take (a state file, a .network or interfaces file,
// a process's command line); a file over it is not read.
inline constexpr std::size_t SmallFileLimit = 1024 * 1024;

// The whole content of a small regular file (relative to `dirFd` when that is given);
// nullopt when it cannot be read, is not a regular file or is over SmallFileLimit. Plain
// system calls: these run several times a second.
std::optional<std::string> ReadSmallFile(const char* path, int dirFd = AT_FDCWD);
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path);

// `text` without white space at either end.
std::string Trim(std::string_view text);

// The white-space separated words of `text`.
std::vector<std::string> Words(std::string_view text);

// `text` in lower case (ASCII letters only).
std::string Lower(std::string text);

// True when `path` names anything, a dangling link included.
bool Exists(const std::filesystem::path& path);

}  // namespace quillex::platform::linuxnet
