// One command per work folder, across programs: the window and the command line (or two
// windows) started in one folder share Kernel's result files and the Tool folder's
// parameter file, so a command holds this lock for its whole run and a second program
// that finds it held runs nothing. The lock file carries the holder's name for the other
// program's message; the system lets go of the lock when the holder ends, crash included.
// A folder whose lock cannot be held (a lock file that is a link, a FIFO, a folder, or
// that cannot be opened or made) runs nothing either: it says so, naming the file.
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

  // Why a command may not start in the folder.
  struct Refusal {
    // Another program holds the lock (a warning: wait and try again); otherwise no lock
    // can be held at all (an error: the file must be put right).
    bool busy = false;
    // When busy: the holder as its lock file names it ("quillex-cli, process 4242") when
    // that process runs that program now, else "another program".
    std::string heldBy;
    // The sentence for the box or the error line: FolderBusyText, or what stops the lock
    // ("Can't lock <file>: <why>. ...").
    std::string text;
  };

  // The folder's lock for as long as the object lives; nullptr, with `refusal` saying
  // why, when another program holds it or no lock can be held. Without a Kernel folder
  // there is nothing to share and no tool can run: the command goes on to its own report
  // of the missing folder with a lock object that holds nothing.
  static std::unique_ptr<FolderLock> Take(const std::filesystem::path& appDir, Refusal& refusal);

  // The same, for callers that only name the holder: nullptr when refused, `heldBy` then
  // the holder, or when no lock can be held, why.
  static std::unique_ptr<FolderLock> TryTake(const std::filesystem::path& appDir, std::string& heldBy);

  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // False for the lock object that holds nothing (see Take).
  bool held() const { return lock_ != nullptr; }

 private:
  explicit FolderLock(std::unique_ptr<platform::FileLock> lock);
  std::unique_ptr<platform::FileLock> lock_;
  std::unique_ptr<platform::KeptInTools> kept_;  // the tools started meanwhile hold it too
};

// "Another program is running a command in this folder (quillex-cli, process 4242). Wait
// for it to finish, then try again."
std::string FolderBusyText(const std::string& heldBy);

// The holder named by a lock file's content: its first line, printable ASCII only, when it
// reads "<program>, process <number>" and that process runs that program now (asked of
// `runs`); else "another program".
std::string LockHolderText(const std::string& content,
                           bool (*runs)(unsigned long processId, std::string_view programName));

}  // namespace quillex
