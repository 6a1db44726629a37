// The folder lock against lock files that are not what they should be: a link, a FIFO, a
// folder, a file the user may not write, a Kernel folder the user may not write. The lock
// is held where it can be (a read-only file is still locked), and refused with the reason
// everywhere else; it never follows a link, never waits on a FIFO, never writes through
// another name of the file.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "jobs/FolderLock.h"
#include "platform/file_lock.h"
#include "support/TestSupport.h"

namespace quillex {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Runs `check` as a user who is not the owner of the test's files: as root, in a child
// that has become "nobody" (root may write anything, so a mode would prove nothing); else
// in this process, which the modes already keep out. The check's exit status.
int AsAnotherUser(const std::function<int()>& check) {
  if (::geteuid() != 0) return check();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
    ::_exit(check());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

struct Folder {
  TempDir dir;
  fs::path kernel = dir.path() / "Kernel";
  fs::path lockFile = FolderLock::FilePath(dir.path());
  Folder() { fs::create_directories(kernel); }
};

// Where a lock can be held, it is a lock: a second taker in the same folder is refused
// as busy. Exit 0 when so; the failing step's number otherwise.
int HeldAndExclusive(const fs::path& appDir) {
  FolderLock::Refusal refusal;
  const auto first = FolderLock::Take(appDir, refusal);
  if (!first || !first->held()) return 1;
  const auto second = FolderLock::Take(appDir, refusal);
  if (second || !refusal.busy) return 2;
  return 0;
}

TEST(FolderLockFaultsTest, ALockFileThatCannotBeWrittenIsStillLocked) {
  // Another user's file, readable by all (0644 of its owner), or one made read-only.
  for (const bool readOnlyFolder : {false, true}) {
    SCOPED_TRACE(readOnlyFolder ? "read-only Kernel holding the file" : "read-only file");
    Folder folder;
    WriteFile(folder.lockFile, "");
    fs::permissions(folder.lockFile, fs::perms(0444));
    if (readOnlyFolder) fs::permissions(folder.kernel, fs::perms(0555));
    EXPECT_EQ(AsAnotherUser([&] { return HeldAndExclusive(folder.dir.path()); }), 0);
    fs::permissions(folder.kernel, fs::perms(0755));
  }
}

TEST(FolderLockFaultsTest, NoLockThatCanBeHeldRefusesAndSaysWhy) {
  struct Case {
    const char* name;
    std::function<void(Folder&)> arrange;
    const char* reason;
    bool asAnotherUser = false;
  };
  const Case cases[] = {
      {"a link to another file", [](Folder& f) { fs::create_symlink(f.dir.path() / "victim.txt", f.lockFile); },
       "symbolic link"},
      {"a link to nowhere", [](Folder& f) { fs::create_symlink(f.dir.path() / "made.txt", f.lockFile); },
       "symbolic link"},
      {"a FIFO", [](Folder& f) { ASSERT_EQ(::mkfifo(f.lockFile.c_str(), 0644), 0); }, "a FIFO"},
      {"a folder", [](Folder& f) { fs::create_directory(f.lockFile); }, "a folder"},
      {"a read-only Kernel without the file",
       [](Folder& f) { fs::permissions(f.kernel, fs::perms(0555)); }, "Permission denied", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    WriteFile(folder.dir.path() / "victim.txt", "precious\n");
    c.arrange(folder);
    const auto refused = [&] {
      FolderLock::Refusal refusal;
      const auto lock = FolderLock::Take(folder.dir.path(), refusal);
      if (lock || refusal.busy) return 1;
      // The box names the file and the reason.
      if (refusal.text.find("Can't lock " + folder.lockFile.string() + ": ") != 0) return 2;
      if (refusal.text.find(c.reason) == std::string::npos) return 3;
      return 0;
    };
    EXPECT_EQ(c.asAnotherUser ? AsAnotherUser(refused) : refused(), 0);
    EXPECT_EQ(ReadFile(folder.dir.path() / "victim.txt"), "precious\n");
    EXPECT_FALSE(fs::exists(folder.dir.path() / "made.txt"));
    fs::permissions(folder.kernel, fs::perms(0755));
  }
}

// A second name of the lock file may be any file of the user's: locked, never written.
TEST(FolderLockFaultsTest, AHardLinkedLockFileIsLockedButNotWritten) {
  Folder folder;
  WriteFile(folder.dir.path() / "victim.txt", "precious\n");
  fs::create_hard_link(folder.dir.path() / "victim.txt", folder.lockFile);
  EXPECT_EQ(HeldAndExclusive(folder.dir.path()), 0);
  EXPECT_EQ(ReadFile(folder.dir.path() / "victim.txt"), "precious\n");
}

// The holder is named only while its process runs that program; a name left behind by an
// earlier holder is not the program that holds the lock now.
TEST(FolderLockFaultsTest, TheHolderIsNamedOnlyWhenItsNameIsTrue) {
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::string self = platform::ThisProgramName();
  const std::string selfId = std::to_string(platform::ThisProcessId());
  const struct {
    const char* name;
    std::string content;
    std::string named;
  } cases[] = {
      {"this process, this program", self + ", process " + selfId + "\n", self + ", process " + selfId},
      {"a process that has ended", self + ", process " + std::to_string(ended) + "\n", "another program"},
      {"a running process of another program", "quillex-cli-other, process " + selfId + "\n", "another program"},
      {"no number", self + "\n", "another program"},
      {"nothing", "", "another program"},
      {"escape sequences", "\x1b]0;title\x07, process x\n", "another program"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LockHolderText(c.content, &platform::ProcessRunsProgram), c.named) << c.name;
  }

  // The fault as met: this program held the folder and let go; another holder that
  // writes no name takes the lock. The box must not name this program.
  Folder folder;
  {
    FolderLock::Refusal refusal;
    ASSERT_NE(FolderLock::Take(folder.dir.path(), refusal), nullptr);
  }
  const int fd = ::open(folder.lockFile.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  FolderLock::Refusal refusal;
  EXPECT_EQ(FolderLock::Take(folder.dir.path(), refusal), nullptr);
  EXPECT_TRUE(refusal.busy);
  EXPECT_EQ(refusal.heldBy, "another program");
  ::close(fd);
}

}  // namespace
}  // namespace quillex
