#include "cli/HeldFolder.h"

#include "cli/Cli.h"
#include "jobs/FolderLock.h"

namespace quillex::cli {

int RunHoldingFolder(ConsoleUi& console, const std::filesystem::path& appDir, const std::string& commandName,
                     const std::function<int()>& command) {
  std::string heldBy;
  const auto lock = FolderLock::TryTake(appDir, heldBy);
  if (!lock) {
    console.SetJob(commandName, "");
    console.ReportError("Error", FolderBusyText(heldBy));
    return ExitFailed;
  }
  return command();
}

}  // namespace quillex::cli
