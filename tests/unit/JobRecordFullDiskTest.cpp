// A record that does not fit on the disk (imitated with the process's file size limit)
// is reported, and the file keeps only whole records.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <optional>
#include <string>

#include "jobs/JobRecord.h"
#include "platform/files.h"
#include "support/TestSupport.h"

namespace quillex {
namespace {

TEST(JobRecordFullDiskTest, APartlyWrittenRecordIsTakenBack) {
  test::TempDir dir;
  JobRecord record;
  record.command = "Download";
  record.decidedBy = std::string(300, 'x');
  ASSERT_FALSE(AppendJobRecord(dir.path(), record));
  const std::string before = test::ReadFile(JobsFilePath(dir.path()));

  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a killed process
  rlimit lowered = saved;
  lowered.rlim_cur = before.size() + 100;  // room for part of the next record only
  setrlimit(RLIMIT_FSIZE, &lowered);
  const auto problem = AppendJobRecord(dir.path(), record);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  ASSERT_TRUE(problem);
  EXPECT_NE(problem->find("jobs.csv"), std::string::npos) << *problem;
  EXPECT_EQ(test::ReadFile(JobsFilePath(dir.path())), before);
}

// A short write is cut back to where it began: another writer's record, appended while
// the first one waited, survives (it waits for the lock instead), and so does the header.
TEST(JobRecordFullDiskTest, ACutBackNeverErasesAnotherWritersRecord) {
  test::TempDir dir;
  const auto file = dir.path() / "jobs.csv";
  const std::string header = "HEADER\r\n", second = "second\r\n", first = std::string(200, 'f') + "\r\n";

  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit lowered = saved;
  lowered.rlim_cur = header.size() + second.size() + 10;  // the short record fits, the long one does not
  setrlimit(RLIMIT_FSIZE, &lowered);
  std::optional<platform::PlatformFailure> secondResult;
  platform::AppendOptions options;
  options.afterSizeRead = [&] { secondResult = platform::AppendWhole(file, header, second); };
  const auto firstResult = platform::AppendWhole(file, header, first, options);
  const auto secondAgain = secondResult ? platform::AppendWhole(file, header, second) : std::nullopt;
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_TRUE(firstResult);  // the full disk is reported
  EXPECT_FALSE(secondAgain);
  EXPECT_EQ(test::ReadFile(file), header + second);
  ASSERT_FALSE(platform::AppendWhole(file, header, first));
  EXPECT_EQ(test::ReadFile(file), header + second + first);
}

}  // namespace
}  // namespace quillex
