#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "tools/RunTool.h"

namespace quillex {
namespace {

using test::ReadFile;
using test::RecordingUi;
using test::TempDir;
using test::WriteFile;
using test::WriteScript;

class RunToolTest : public ::testing::Test {
 protected:
  TempDir dir;
  RecordingUi ui;
  AppContext ctx{ui, dir.path()};

  std::string Script(const std::string& name, const std::string& body) {
    WriteScript(dir.path() / name, "#!/bin/bash\n" + body);
    return (dir.path() / name).string();
  }
};

TEST_F(RunToolTest, ReturnsTheToolsExitCodeAsSignedNumber) {
  struct Case {
    const char* name;
    const char* body;
    int expected;
  };
  const Case cases[] = {
      {"zero", "exit 0\n", 0},
      {"one", "exit 1\n", 1},
      {"negative", "exit -105\n", -105},
      {"high status reads as negative", "exit 151\n", -105},
      {"minus one", "exit -1\n", -1},
      // A POSIX status has 8 bits: 259 arrives as 3 and must not look like "still running".
      {"259 wraps", "exit 259\n", 3},
      {"killed by a signal", "kill -9 $$\n", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunTool(ctx, Script("tool.sh", c.body), ""), c.expected);
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RunToolTest, MissingFileShowsTheBoxWithThePathAsGiven) {
  EXPECT_EQ(RunTool(ctx, "version.bat", " 1.2.3.4 02-A7-3C-00-00-01"), -1);
  const std::string absolute = (dir.path() / "Kernel" / "read.exe").string();
  EXPECT_EQ(RunTool(ctx, absolute, "-i 1.2.3.4"), -1);
  std::filesystem::create_directory(dir.path() / "folder.exe");
  EXPECT_EQ(RunTool(ctx, "folder.exe", ""), -1);

  ASSERT_EQ(ui.messages.size(), 3u);
  EXPECT_EQ(ui.messages[0].text, "Err: Can't find version.bat");
  EXPECT_EQ(ui.messages[1].text, "Err: Can't find " + absolute);
  EXPECT_EQ(ui.messages[2].text, "Err: Can't find folder.exe");
  for (const auto& message : ui.messages) {
    EXPECT_EQ(message.caption, "Error");
    EXPECT_EQ(message.icon, BoxIcon::Error);
  }
  EXPECT_TRUE(ui.startedTools.empty());
}

TEST_F(RunToolTest, FileThatCannotBeStartedGivesMinusOneSilently) {
  WriteFile(dir.path() / "plain.txt", "not a program\n");
  EXPECT_EQ(RunTool(ctx, "plain.txt", ""), -1);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RunToolTest, ArgumentTextReachesTheToolAsItsWords) {
  const std::string tool = Script("args.sh", "printf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/args.out\"\n");
  struct Case {
    const char* args;
    const char* expected;
  };
  const Case cases[] = {
      {"", "0\n"},
      {" 192.0.2.7 02-A7-3C-00-00-01", "2\n192.0.2.7\n02-A7-3C-00-00-01\n"},
      {"-i 192.0.2.7 -m 02-A7-3C-00-00-01 -a 0x0", "6\n-i\n192.0.2.7\n-m\n02-A7-3C-00-00-01\n-a\n0x0\n"},
      {"a  b\tc ", "3\na\nb\nc\n"},
      {"$HOME;rm *", "2\n$HOME;rm\n*\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ASSERT_EQ(RunTool(ctx, tool, c.args), 0);
    EXPECT_EQ(ReadFile(dir.path() / "args.out"), c.expected);
  }
}

TEST_F(RunToolTest, ToolRunsInTheGivenWorkingDirectoryAndOursNeverMoves) {
  const auto kernel = dir.path() / "Kernel";
  WriteScript(kernel / "where.bat", "#!/bin/bash\npwd > where.out\n");
  const auto before = std::filesystem::current_path();
  EXPECT_EQ(RunTool(ctx, "where.bat", "", kernel), 0);
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_EQ(ReadFile(kernel / "where.out"),
            std::filesystem::canonical(kernel).string() + "\n");
}

TEST_F(RunToolTest, PumpsEventsWhileWaitingWithoutSpinning) {
  const std::string tool = Script("slow.sh", "sleep 1\nexit 7\n");
  EXPECT_EQ(RunTool(ctx, tool, ""), 7);
  // About one pump per poll interval: far more than one, far fewer than a busy loop.
  EXPECT_GE(ui.pumps, 10);
  EXPECT_LE(ui.pumps, 200);
  EXPECT_EQ(ui.startedTools, std::vector<std::string>{"slow.sh"});
  EXPECT_EQ(ui.finishedTools, 1);
}

TEST_F(RunToolTest, PumpsOnceMoreAfterTheToolEnded) {
  const std::string tool = Script("quick.sh", "exit 0\n");
  EXPECT_EQ(RunTool(ctx, tool, ""), 0);
  EXPECT_GE(ui.pumps, 1);
}

TEST(DirectoryPresentTest, TellsFoldersFromFilesAndMissingPaths) {
  TempDir dir;
  WriteFile(dir.path() / "file", "x");
  std::filesystem::create_directory(dir.path() / "Kernel");
  EXPECT_TRUE(DirectoryPresent(dir.path() / "Kernel"));
  EXPECT_FALSE(DirectoryPresent(dir.path() / "file"));
  EXPECT_FALSE(DirectoryPresent(dir.path() / "missing"));
}

}  // namespace
}  // namespace quillex
