// A command line command run while holding its work folder's lock, so that a window or
// another quillex-cli in the same folder cannot start a command meanwhile (FolderLock).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "cli/ConsoleUi.h"

namespace quillex::cli {

// Runs `command` and returns its exit status; when another program holds the folder's
// lock, or no lock can be held, runs nothing, reports who holds it or why as an error and
// returns ExitFailed.
int RunHoldingFolder(ConsoleUi& console, const std::filesystem::path& appDir, const std::string& commandName,
                     const std::function<int()>& command);

}  // namespace quillex::cli
