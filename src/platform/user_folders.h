// Where a user's own folders are, who may change a folder, and an exclusive lock that
// works between programs: what choosing and making the utility's work folder needs from
// the platform.
#pragma once

#include <filesystem>
#include <optional>
#include <cstdint>
#include <string>

#include "platform/result.h"

namespace quillex::platform {

// The running program's own file (resolved), or nullopt when the system does not say.
std::optional<std::filesystem::path> ProgramFile();

// The user's work folder for the utility: Windows: <Documents>\Quillex Upgrade;
// POSIX: $HOME/Quillex Upgrade. nullopt when the system names no such place.
std::optional<std::filesystem::path> UserWorkFolder();

// The user's demo folder: Windows: %LOCALAPPDATA%\Quillex Upgrade\Demo; POSIX:
// ${XDG_DATA_HOME:-$HOME/.local/share}/quillex-upgrade/demo.
std::optional<std::filesystem::path> UserDemoFolder();

// Where the installed demo template lies for a program at `program`: Windows: the
// program's own folder's Demo; POSIX: <prefix>/share/quillex-upgrade/demo beside
// <prefix>/bin.
std::filesystem::path InstalledDemoTemplate(const std::filesystem::path& program);

// The folder an earlier Windows installer put the program in (C:\Quillex Upgrade); none
// on POSIX.
std::optional<std::filesystem::path> EarlierInstallFolder();

// Why `dir` is not to be trusted: another user than the caller (and not the system's
// administrator) owns it, or users other than its owner may write to it. nullopt when
// neither holds, when `dir` cannot be examined, and on Windows.
std::optional<std::string> UntrustedFolderReason(const std::filesystem::path& dir);

}  // namespace quillex::platform
