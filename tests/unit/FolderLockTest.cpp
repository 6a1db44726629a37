// The per-folder command lock and the file lock under it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "jobs/FolderLock.h"
#include "platform/file_lock.h"
#include "support/TestSupport.h"

namespace quillex {
namespace {

using test::TempDir;

TEST(FolderLockTest, SecondTakerIsRefusedAndToldWhoHoldsIt) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "Kernel");
  std::string heldBy;
  auto first = FolderLock::TryTake(dir.path(), heldBy);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->held());

  auto second = FolderLock::TryTake(dir.path(), heldBy);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(heldBy, platform::ThisProgramName() + ", process " + std::to_string(platform::ThisProcessId()));
  EXPECT_NE(FolderBusyText(heldBy).find(heldBy), std::string::npos);

  first.reset();
  heldBy.clear();
  auto third = FolderLock::TryTake(dir.path(), heldBy);
  ASSERT_NE(third, nullptr);
  EXPECT_TRUE(third->held());
}

// A lock file another program left with nothing readable in it still names someone.
TEST(FolderLockTest, HolderWithoutANameIsAnotherProgram) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "Kernel");
  auto raw = platform::FileLock::TryTake(FolderLock::FilePath(dir.path()));
  ASSERT_TRUE(raw.ok());
  ASSERT_NE(raw.value(), nullptr);
  ASSERT_FALSE(raw.value()->WriteContent("\x1b\x07\x01\n"));
  std::string heldBy;
  EXPECT_EQ(FolderLock::TryTake(dir.path(), heldBy), nullptr);
  EXPECT_EQ(heldBy, "another program");
}

// Without a Kernel folder there is nothing to share and no lock file to make; the command
// goes on to its own checks.
TEST(FolderLockTest, FolderWithoutKernelRunsUnlocked) {
  TempDir dir;
  std::string heldBy;
  auto lock = FolderLock::TryTake(dir.path(), heldBy);
  ASSERT_NE(lock, nullptr);
  EXPECT_FALSE(lock->held());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Kernel"));
}

TEST(FileLockTest, WaitingTakerGetsTheLockOnceReleasedOrGivesUp) {
  TempDir dir;
  const auto file = dir.path() / "lock";
  auto held = platform::FileLock::TryTake(file);
  ASSERT_TRUE(held.ok() && held.value());
  auto waited = platform::FileLock::Take(file, std::chrono::milliseconds(50));
  ASSERT_TRUE(waited.ok());
  EXPECT_EQ(waited.value(), nullptr);
  held.value().reset();
  auto free = platform::FileLock::Take(file, std::chrono::milliseconds(0));
  ASSERT_TRUE(free.ok());
  EXPECT_NE(free.value(), nullptr);
}

}  // namespace
}  // namespace quillex
