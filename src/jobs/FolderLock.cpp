#include "jobs/FolderLock.h"

#include "platform/file_lock.h"
#include "platform/process.h"

namespace quillex {

namespace {

// The holder's name as it wrote it: its first line, printable ASCII only, since it is
// shown in a box and on a terminal.
std::string HolderText(const std::string& content) {
  std::string text;
  for (char c : content) {
    if (c == '\n' || c == '\r' || text.size() >= 120) break;
    if (c >= 0x20 && c < 0x7f) text += c;
  }
  return text.empty() ? "another program" : text;
}

}  // namespace

std::filesystem::path FolderLock::FilePath(const std::filesystem::path& appDir) {
  return appDir / "Kernel" / std::string(FileName);
}

FolderLock::FolderLock(std::unique_ptr<platform::FileLock> lock) : lock_(std::move(lock)) {
  if (lock_) kept_ = std::make_unique<platform::KeptInTools>(lock_->NativeHandle());
}

FolderLock::~FolderLock() {
  kept_.reset();  // no tool started from now on takes the descriptor that closes next
}

std::unique_ptr<FolderLock> FolderLock::TryTake(const std::filesystem::path& appDir, std::string& heldBy) {
  const std::filesystem::path file = FilePath(appDir);
  auto taken = platform::FileLock::TryTake(file);
  // A folder where the lock file cannot be made is one where the command's own checks say
  // what is wrong (no Kernel folder, nothing writable); the lock adds no failure.
  if (!taken.ok()) return std::unique_ptr<FolderLock>(new FolderLock(nullptr));
  if (!taken.value()) {
    heldBy = HolderText(platform::ReadSmallFile(file, 256));
    return nullptr;
  }
  std::unique_ptr<platform::FileLock> lock = std::move(taken.value());
  // The name is a courtesy to the other program; failing to write it changes nothing.
  (void)lock->WriteContent(platform::ThisProgramName() + ", process " + std::to_string(platform::ThisProcessId()) +
                           "\n");
  return std::unique_ptr<FolderLock>(new FolderLock(std::move(lock)));
}

std::string FolderBusyText(const std::string& heldBy) {
  return "Another program is running a command in this folder (" + heldBy + "). Wait for it to finish, then try again.";
}

}  // namespace quillex
