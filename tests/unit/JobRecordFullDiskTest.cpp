// A record that does not fit on the disk (imitated with the process's file size limit)
// is reported, and the file keeps only whole records.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>

#include "jobs/JobRecord.h"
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

}  // namespace
}  // namespace quillex
