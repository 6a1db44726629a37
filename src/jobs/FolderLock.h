// One command per work folder, across programs: the window and the command line (or two
// windows) started in one folder share Kernel's result files and the Tool folder's
// parameter file, so a command holds this lock for its whole run and a second program
// that finds it held runs nothing. The lock file carries the holder's name for the other
// program's message; the system lets go of the lock when the holder ends, crash included.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace quillex {

namespace platform {
class FileLock;
class KeptInTools;
}

class FolderLock {
 public:
  // In the folder's Kernel folder; a copy of Kernel's files leaves it out.
  static constexpr std::string_view FileName = ".quillex.lock";

  // AppDir/Kernel/.quillex.lock
  static std::filesystem::path FilePath(const std::filesystem::path& appDir);

  // The folder's lock for as long as the object lives; nullptr when another program holds
  // it, `heldBy` then naming that program as its lock file says ("quillex-cli, process
  // 4242"), or "another program" when it says nothing readable. When the lock file cannot
  // be made at all (no Kernel folder, a read-only folder) the command runs as it would
  // have without the lock: a lock object that holds nothing is returned.
  static std::unique_ptr<FolderLock> TryTake(const std::filesystem::path& appDir, std::string& heldBy);

  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // False for the lock object that holds nothing (see TryTake).
  bool held() const { return lock_ != nullptr; }

 private:
  explicit FolderLock(std::unique_ptr<platform::FileLock> lock);
  std::unique_ptr<platform::FileLock> lock_;
  std::unique_ptr<platform::KeptInTools> kept_;  // the tools started meanwhile hold it too
};

// "Another program is running a command in this folder (quillex-cli, process 4242). Wait
// for it to finish, then try again."
std::string FolderBusyText(const std::string& heldBy);

}  // namespace quillex
