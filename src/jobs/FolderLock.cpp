#include "jobs/FolderLock.h"

#include <cstdlib>

#include "core/PathText.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/process.h"

namespace quillex {

namespace {

constexpr std::string_view AnotherProgram = "another program";
constexpr std::string_view ProcessWord = ", process ";

}  // namespace

std::string LockHolderText(const std::string& content,
                           bool (*runs)(unsigned long processId, std::string_view programName)) {
  // Printable ASCII only, since it is shown in a box and on a terminal.
  std::string text;
  for (char c : content) {
    if (c == '\n' || c == '\r' || text.size() >= 120) break;
    if (c >= 0x20 && c < 0x7f) text += c;
  }
  // A name is believed only when its process runs that program: a name left by a holder
  // that ended (killed before it could clear it), or whose number is now another
  // program's, would point at the wrong one.
  const std::size_t at = text.rfind(ProcessWord);
  if (at == std::string::npos || at == 0) return std::string(AnotherProgram);
  const std::string number = text.substr(at + ProcessWord.size());
  if (number.empty() || number.size() > 10 || number.find_first_not_of("0123456789") != std::string::npos)
    return std::string(AnotherProgram);
  const unsigned long id = std::strtoul(number.c_str(), nullptr, 10);
  if (!runs(id, std::string_view(text).substr(0, at))) return std::string(AnotherProgram);
  return text;
}

std::filesystem::path FolderLock::FilePath(const std::filesystem::path& appDir) {
  return appDir / "Kernel" / std::string(FileName);
}

FolderLock::FolderLock(std::unique_ptr<platform::FileLock> lock) : lock_(std::move(lock)) {
  if (lock_) kept_ = std::make_unique<platform::KeptInTools>(lock_->NativeHandle());
}

FolderLock::~FolderLock() {
  kept_.reset();  // no tool started from now on takes the descriptor that closes next
}

std::unique_ptr<FolderLock> FolderLock::Take(const std::filesystem::path& appDir, Refusal& refusal) {
  refusal = {};
  // Without a Kernel folder no tool can run and nothing is shared; the command's own
  // checks report the missing folder as they always have.
  if (!platform::IsDirectory(appDir / "Kernel")) return std::unique_ptr<FolderLock>(new FolderLock(nullptr));
  const std::filesystem::path file = FilePath(appDir);
  auto taken = platform::FileLock::TryTake(file);
  if (!taken.ok()) {
    refusal.text = "Can't lock " + PathText(file) + ": " + taken.failure().detail +
                   ". Without this lock another program could run a command in this folder at the same time, so "
                   "nothing was run. Make the file a plain file that you may open, or remove it, then try again.";
    return nullptr;
  }
  if (!taken.value()) {
    refusal.busy = true;
    refusal.heldBy = LockHolderText(platform::ReadSmallFile(file, 256), &platform::ProcessRunsProgram);
    refusal.text = FolderBusyText(refusal.heldBy);
    return nullptr;
  }
  std::unique_ptr<platform::FileLock> lock = std::move(taken.value());
  // The name is a courtesy to the other program; failing to write it (a read-only lock
  // file) changes nothing.
  (void)lock->WriteContent(platform::ThisProgramName() + std::string(ProcessWord) +
                           std::to_string(platform::ThisProcessId()) + "\n");
  return std::unique_ptr<FolderLock>(new FolderLock(std::move(lock)));
}

std::unique_ptr<FolderLock> FolderLock::TryTake(const std::filesystem::path& appDir, std::string& heldBy) {
  Refusal refusal;
  auto lock = Take(appDir, refusal);
  if (!lock) heldBy = refusal.busy ? refusal.heldBy : refusal.text;
  return lock;
}

std::string FolderBusyText(const std::string& heldBy) {
  return "Another program is running a command in this folder (" + heldBy + "). Wait for it to finish, then try again.";
}

}  // namespace quillex
