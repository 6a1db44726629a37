// Windows: a spreadsheet keeps jobs.csv open without sharing it. The append waits for it,
// then gives up as "busy" rather than failing for good, and goes in once the file is free.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>

#include "platform/files.h"
#include "support/TestSupport.h"

namespace quillex {
namespace {

TEST(SharedFileWin32Test, AFileOpenWithoutSharingIsBusyUntilItIsClosed) {
  test::TempDir dir;
  const auto file = dir.path() / "jobs.csv";
  test::WriteFile(file, "HEADER\r\n");
  HANDLE spreadsheet = ::CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                     nullptr);
  ASSERT_NE(spreadsheet, INVALID_HANDLE_VALUE);
  platform::AppendOptions options;
  options.busyWait = std::chrono::milliseconds(100);
  const auto refused = platform::AppendWhole(file, "HEADER\r\n", "record\r\n", options);
  ::CloseHandle(spreadsheet);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->kind, platform::FailureKind::Busy) << refused->detail;

  EXPECT_FALSE(platform::AppendWhole(file, "HEADER\r\n", "record\r\n", options));
  EXPECT_EQ(test::ReadFile(file), "HEADER\r\nrecord\r\n");
}

}  // namespace
}  // namespace quillex
