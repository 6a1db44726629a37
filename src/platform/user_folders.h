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

// Where the installed demo template lies: POSIX: <prefix>/share/quillex-upgrade/demo for
// the prefix this program was built to be installed in, wherever the program itself lies;
// Windows: the program's own folder's Demo, which its installer made.
std::filesystem::path InstalledDemoTemplate(const std::filesystem::path& program);

// True when `program` lies where the installer puts it: POSIX: in the build's <prefix>/bin;
// Windows: when InstalledDemoTemplate names a folder.
bool IsInstalledProgram(const std::filesystem::path& program);

// The folder an earlier Windows installer put the program in (C:\Quillex Upgrade); none
// on POSIX.
std::optional<std::filesystem::path> EarlierInstallFolder();

// Why `dir` is not to be trusted, as a clause to follow "it is not yours alone: ". Users
// other than the caller, the system and the administrators may change it: another user
// owns it, or every user or a group with other members than the caller may write to it.
// A link is no shortcut: what it leads to is examined, and so is every folder above that
// (whoever may rename a folder above can put another in its place), save where a folder
// above keeps others from renaming what it holds (the sticky bit of /tmp, for what the
// caller or the system owns). On Windows the folder's access list is read. nullopt when
// nothing of that holds or `dir` cannot be examined.
std::optional<std::string> UntrustedFolderReason(const std::filesystem::path& dir);

// The characters a work folder's path must not hold: Windows' command interpreter, which
// runs the Kernel's batch tools, reads %NAME% and !NAME! as variables and ^ as its escape
// in the tool's own path, so a tool would be looked for elsewhere. None on POSIX, where
// batch tools run without a shell.
std::string_view CommandInterpreterSigns();

// The same for `dir` and everything in it, and what its links lead to: whether a tree
// that is copied and run from (the demo template) is the installer's alone.
std::optional<std::string> UntrustedTreeReason(const std::filesystem::path& dir);

}  // namespace quillex::platform
