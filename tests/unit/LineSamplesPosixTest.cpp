// The samples file against what only a POSIX system imitates: a writer killed at once
// (SIGKILL after fork) and a full disk (the process's file size limit).
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "LineSampleMakers.h"
#include "diag/SamplesFile.h"
#include "support/TestSupport.h"

namespace quillex {
namespace {

using test::Measured;

// Every row is in the file the moment Append returns: a program killed right after loses
// none of them.
TEST(SamplesFileTest, AKilledWriterLosesNoRow) {
  test::TempDir dir;
  const auto path = dir.path() / "killed.csv";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SamplesFile file;
    if (file.Open(path)) ::_exit(3);
    for (int n = 0; n < 5; ++n) (void)file.Append(Measured(20.0 + n, 0));
    ::kill(::getpid(), SIGKILL);
    ::_exit(4);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::string error;
  const auto read = ReadSamplesFile(path, error);
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(read->samples.size(), 5u);
  EXPECT_DOUBLE_EQ(read->samples[4].snr, 24);
}

// A full disk (the process's file size limit): the row is kept, the file holds only whole
// rows, and once there is room again the kept rows go in first, in order.
TEST(SamplesFileTest, AFullDiskKeepsTheRowsUntilThereIsRoom) {
  test::TempDir dir;
  const auto path = dir.path() / "full.csv";
  SamplesFile file;
  ASSERT_FALSE(file.Open(path));
  ASSERT_FALSE(file.Append(Measured(30, 0)));
  const auto before = std::filesystem::file_size(path);

  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit lowered = saved;
  lowered.rlim_cur = before + 20;  // part of a row only
  setrlimit(RLIMIT_FSIZE, &lowered);
  const auto problem = file.Append(Measured(21, 0));
  const auto second = file.Append(Measured(22, 0));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  ASSERT_TRUE(problem);
  EXPECT_NE(problem->find("full.csv"), std::string::npos) << *problem;
  EXPECT_NE(problem->find("kept"), std::string::npos) << *problem;
  EXPECT_TRUE(second);
  EXPECT_EQ(file.Unwritten(), 2u);
  EXPECT_EQ(std::filesystem::file_size(path), before);

  EXPECT_FALSE(file.Append(Measured(23, 0)));
  EXPECT_EQ(file.Unwritten(), 0u);
  std::string error;
  const auto read = ReadSamplesFile(path, error);
  ASSERT_TRUE(read) << error;
  std::vector<double> snrs;
  for (const LineSample& s : read->samples) snrs.push_back(s.snr);
  EXPECT_EQ(snrs, (std::vector<double>{30, 21, 22, 23}));
}

}  // namespace
}  // namespace quillex
