/*
 * Checks RunBatchTool against small scripts written into the Kernel folder of a temporary
 * directory. A run deletes the old result file, starts the tool inside Kernel and returns the
 * outcome, the exit code and the result file's path. A missing tool is reported as a box, which
 * RecordingUi keeps. The tests create Kernel themselves, since its absence is one of the cases.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "tools/BatchTool.h"

namespace quillex {
namespace {

using test::ReadText;
using test::RecordingUi;
using test::TempDir;
using test::WriteFile;
using test::WriteTool;

class BatchToolTest : public ::testing::Test {
 protected:
  TempDir dir;
  RecordingUi ui;
  // Declared after dir and ui because it is built from both.
  AppContext ctx{ui, dir.path()};
};

TEST_F(BatchToolTest, DeletesTheStaleResultAndRunsTheToolInKernel) {
  const auto kernel = dir.path() / "Kernel";
  WriteFile(kernel / "verinfo.txt", "stale\n");
  // The tool only appends, so a stale line would survive if it were not deleted first.
  WriteTool(kernel / "version.bat", {"#!/bin/sh\necho \"$1 $2\" >> verinfo.txt\nexit 2\n",
                                     "@echo %1 %2>> verinfo.txt\n@exit /b 2\n"});

  const BatchToolRun run = RunBatchTool(ctx, {"version.bat", "verinfo.txt"}, " 192.0.2.7 02-A7-3C-00-00-01");

  EXPECT_EQ(run.outcome, BatchOutcome::Ran);
  // A non-zero exit is passed on, and the outcome is still Ran.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.resultFile, kernel / "verinfo.txt");
  EXPECT_EQ(ReadText(run.resultFile), "192.0.2.7 02-A7-3C-00-00-01\n");
}

TEST_F(BatchToolTest, MissingResultFileStaysMissing) {
  WriteTool(dir.path() / "Kernel" / "query_address.bat", {"#!/bin/sh\nexit 0\n", "@exit /b 0\n"});
  // The tool writes nothing, so it is the run's own deletion that makes this file vanish.
  WriteFile(dir.path() / "Kernel" / "query_address.tmp", "2:a7:3c:0:0:1\n");
  const BatchToolRun run = RunBatchTool(ctx, {"query_address.bat", "query_address.tmp"}, " 192.0.2.7");
  EXPECT_EQ(run.outcome, BatchOutcome::Ran);
  EXPECT_FALSE(std::filesystem::exists(run.resultFile));
}

TEST_F(BatchToolTest, KernelThatCannotBeEnteredRunsNothing) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"missing", [] {}},
      {"a file", [&] { WriteFile(dir.path() / "Kernel", "not a folder"); }},
  };
  // The order counts: the first case needs Kernel absent, and the second then puts a file there.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    const BatchToolRun run = RunBatchTool(ctx, {"version.bat", "verinfo.txt"}, "");
    EXPECT_EQ(run.outcome, BatchOutcome::KernelNotEntered);
    EXPECT_TRUE(ui.startedTools.empty());
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(BatchToolTest, MissingToolIsReportedByItsBareName) {
  std::filesystem::create_directory(dir.path() / "Kernel");
  const BatchToolRun run = RunBatchTool(ctx, {"get_stations.bat", "get_stations.tmp"}, " 1.2.3.4");
  EXPECT_EQ(run.outcome, BatchOutcome::Ran);
  // The outcome is Ran even though the tool is missing, so a caller has to look at the exit code
  // as well.
  EXPECT_EQ(run.exitCode, -1);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Err: Can't find get_stations.bat");
}

TEST_F(BatchToolTest, FullPathToolIsReportedByItsFullPath) {
  std::filesystem::create_directory(dir.path() / "Kernel");
  // The third field asks for the full path in the box; the test above leaves it out and gets the
  // bare name.
  RunBatchTool(ctx, {"program_flash.bat", "", true}, " 1.2.3.4");
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            "Err: Can't find " + (dir.path() / "Kernel" / "program_flash.bat").string());
}

}  // namespace
}  // namespace quillex
