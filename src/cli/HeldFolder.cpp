/*
 * Gates a command behind the folder's lock: the command runs only once the lock is taken, and its
 * exit status passes through unchanged.
 */
#include "cli/HeldFolder.h"

#include "cli/Cli.h"
#include "jobs/FolderLock.h"

namespace quillex::cli {

int RunHoldingFolder(ConsoleUi& console, const std::filesystem::path& appDir, const std::string& commandName,
                     const std::function<int()>& command) {
  FolderLock::Refusal refusal;
  // The named local stays in scope until command() has returned.
  const auto lock = FolderLock::Take(appDir, refusal);
  if (!lock) {
    console.SetJob(commandName, "");
    console.ReportError("Error", refusal.text);
    return ExitFailed;
  }
  return command();
}

}  // namespace quillex::cli
