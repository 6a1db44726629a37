// Real batch files run through the command interpreter: exit codes as signed 32-bit
// numbers, the argument text handed over unchanged, a wait that tells a tool ending
// with 259 from one still running, captured output and a stopped tool tree.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/PathText.h"
#include "platform/process.h"
#include "support/TestSupport.h"
#include "tools/RunTool.h"

namespace quillex {
namespace {

using test::ReadText;
using test::RecordingUi;
using test::TempDir;
using test::WriteFile;
using test::WriteTool;

class RunToolWin32Test : public ::testing::Test {
 protected:
  TempDir dir;
  RecordingUi ui;
  AppContext ctx{ui, dir.path()};

  std::string Batch(const std::string& name, const std::string& body) {
    WriteTool(dir.path() / name, {"", body});
    return (dir.path() / name).string();
  }
};

TEST_F(RunToolWin32Test, ReturnsTheExitCodeAsSigned32BitNumber) {
  struct Case {
    const char* body;
    int expected;
  };
  const Case cases[] = {
      {"@exit /b 0\n", 0},
      {"@exit /b 1\n", 1},
      {"@exit /b -105\n", -105},
      {"@exit /b -1\n", -1},
      {"@exit /b 151\n", 151},  // no 8-bit wrap here, unlike POSIX
      {"@exit /b 2147483647\n", 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(RunTool(ctx, Batch("tool.bat", c.body), ""), c.expected);
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RunToolWin32Test, ArgumentTextReachesTheBatchFileUnchanged) {
  // One bracketed line per word, as the command interpreter splits the command line.
  const std::string tool = Batch("args.bat",
                                 "@echo off\n"
                                 "type nul > args.out\n"
                                 ":next\n"
                                 "if [%1]==[] exit /b 0\n"
                                 "echo [%1]>> args.out\n"
                                 "shift\n"
                                 "goto next\n");
  struct Case {
    const char* args;
    const char* expected;
  };
  const Case cases[] = {
      {"", ""},
      {" 192.0.2.7 02-A7-3C-00-00-01", "[192.0.2.7]\n[02-A7-3C-00-00-01]\n"},
      {"-i 192.0.2.7 -m 02-A7-3C-00-00-01 -a 0x0",
       "[-i]\n[192.0.2.7]\n[-m]\n[02-A7-3C-00-00-01]\n[-a]\n[0x0]\n"},
      // Quotes are the caller's: they are neither added, removed nor escaped on the way.
      {"\"two words\"  Phone_4-20_1.0", "[\"two words\"]\n[Phone_4-20_1.0]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ASSERT_EQ(RunTool(ctx, tool, c.args), 0);
    EXPECT_EQ(ReadText(dir.path() / "args.out"), c.expected);
  }
}

TEST_F(RunToolWin32Test, ToolEndingWith259IsNotTakenForARunningOne) {
  const std::string tool = Batch("late.bat", "@echo off\n:wait\nif not exist go goto wait\nexit /b 259\n");
  auto child = platform::StartProcess(tool, "", dir.path());
  ASSERT_NE(child, nullptr);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(child->WaitFor(std::chrono::milliseconds(100)).state, platform::WaitState::Running);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90)) << "the wait must block";

  WriteFile(dir.path() / "go", "");
  platform::WaitResult result;
  for (int i = 0; i < 300 && result.state == platform::WaitState::Running; ++i) {
    result = child->WaitFor(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(result.state, platform::WaitState::Exited);
  EXPECT_EQ(result.exitCode, 259);

  // And so through RunTool, which must return rather than wait on.
  WriteFile(dir.path() / "go", "");
  EXPECT_EQ(RunTool(ctx, tool, ""), 259);
}

TEST_F(RunToolWin32Test, PathsOutsideTheAnsiCodePageSurviveAsUtf8Text) {
  // The program's texts are UTF-8; a folder name the ANSI code page cannot spell must
  // reach the tool, and the box, intact.
  const auto kernel = dir.path() / std::filesystem::path(u8"K\u00e9rnel \u03a9\u4e2d");
  WriteTool(kernel / "version.bat", {"", "@echo ran> verinfo.txt\n@exit /b 5\n"});
  const std::string fullPath = PathText(kernel / "version.bat");

  EXPECT_EQ(RunTool(ctx, "version.bat", "", kernel), 5);
  EXPECT_EQ(ReadText(kernel / "verinfo.txt"), "ran\n");
  EXPECT_EQ(RunTool(ctx, fullPath, "", kernel), 5);

  const std::string missing = PathText(kernel / "program_flash.bat");
  EXPECT_EQ(RunTool(ctx, missing, ""), -1);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Err: Can't find " + missing);
  EXPECT_NE(ui.messages[0].text.find("K\xc3\xa9rnel \xce\xa9\xe4\xb8\xad"), std::string::npos);
}

TEST_F(RunToolWin32Test, OutputOfABatchFileIsCapturedAsItRuns) {
  const std::string tool = Batch("progress.bat",
                                 "@echo off\n"
                                 "for %%p in (10 20 30) do echo Programming %%p%%\n"
                                 "echo failed to answer 1>&2\n"
                                 "exit /b -101\n");
  EXPECT_EQ(RunTool(ctx, tool, ""), -101);
  ASSERT_EQ(ui.runs.size(), 1u);
  const std::string& output = ui.runs[0].output;
  EXPECT_NE(output.find("Programming 10%\r\nProgramming 20%\r\nProgramming 30%"), std::string::npos) << output;
  EXPECT_NE(output.find("failed to answer"), std::string::npos) << output;
  EXPECT_EQ(LatestOutputLine(output), "failed to answer");
}

TEST_F(RunToolWin32Test, StopEndsTheBatchFileAndWhatItStarted) {
  // The outer batch file waits for an inner command interpreter that keeps writing.
  WriteTool(dir.path() / "inner.bat", {"", "@echo off\n:again\necho x>> beat.txt\ngoto again\n"});
  const std::string tool = Batch("outer.bat", "@echo off\necho started\ncmd /c inner.bat\n");
  const auto beat = dir.path() / "beat.txt";
  ui.onPump = [&] {
    std::error_code error;
    if (std::filesystem::file_size(beat, error) > 0 && !error) ui.stopRequested = true;
  };
  EXPECT_EQ(RunTool(ctx, tool, ""), -1);
  EXPECT_TRUE(ui.runs.at(0).stopped);

  // Nothing writes any more once the tree is gone.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto before = std::filesystem::file_size(beat);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(std::filesystem::file_size(beat), before) << "the inner interpreter outlived Stop";
}

}  // namespace
}  // namespace quillex
