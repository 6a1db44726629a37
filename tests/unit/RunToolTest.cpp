#include <gtest/gtest.h>

#include <chrono>

#include "support/TestSupport.h"
#include "tools/RunTool.h"

namespace quillex {
namespace {

using test::ReadFile;
using test::RecordingUi;
using test::TempDir;
using test::ToolScript;
using test::WriteFile;
using test::WriteTool;

class RunToolTest : public ::testing::Test {
 protected:
  TempDir dir;
  RecordingUi ui;
  AppContext ctx{ui, dir.path()};

  std::string Tool(const std::string& name, const ToolScript& script) {
    WriteTool(dir.path() / name, script);
    return (dir.path() / name).string();
  }
};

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

TEST_F(RunToolTest, ToolRunsInTheGivenWorkingDirectoryAndOursNeverMoves) {
  const auto kernel = dir.path() / "Kernel";
  WriteTool(kernel / "where.bat", {"#!/bin/sh\npwd > where.out\n", "@cd > where.out\n"});
  const auto before = std::filesystem::current_path();
  EXPECT_EQ(RunTool(ctx, "where.bat", "", kernel), 0);
  EXPECT_EQ(std::filesystem::current_path(), before);
  std::string where = ReadFile(kernel / "where.out");
  while (!where.empty() && (where.back() == '\n' || where.back() == '\r')) where.pop_back();
  EXPECT_TRUE(std::filesystem::equivalent(where, kernel)) << where;
}

TEST_F(RunToolTest, PumpsEventsWhileWaitingWithoutSpinning) {
  // The tool ends only after the tenth pump, so the wait must pump; the time each pump
  // took tells a blocking wait from a busy loop.
  const std::string tool = Tool("slow.bat", {"#!/bin/sh\nwhile [ ! -e go ]; do sleep 0.01; done\nexit 7\n",
                                             "@echo off\n:wait\nif not exist go goto wait\nexit /b 7\n"});
  ui.onPump = [&] {
    if (ui.pumps == 10) WriteFile(dir.path() / "go", "");
  };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunTool(ctx, tool, ""), 7);
  const auto elapsed = std::chrono::steady_clock::now() - start;

  EXPECT_GE(ui.pumps, 10);
  EXPECT_LE(ui.pumps, 2 + elapsed / (ToolPollInterval / 2)) << "a busy wait pumps far more often";
  EXPECT_EQ(ui.startedTools, std::vector<std::string>{"slow.bat"});
  EXPECT_EQ(ui.finishedTools, 1);
}

TEST_F(RunToolTest, PumpsOnceMoreAfterTheToolEnded) {
  const std::string tool = Tool("quick.bat", {"#!/bin/sh\nexit 0\n", "@exit /b 0\n"});
  EXPECT_EQ(RunTool(ctx, tool, ""), 0);
  EXPECT_GE(ui.pumps, 1);
}

TEST_F(RunToolTest, OutputAndErrorsAreCapturedAndTheRunIsRecorded) {
  const std::string tool = Tool("talk.bat", {"#!/bin/sh\necho one\necho two >&2\nexit 3\n",
                                             "@echo one\n@echo two 1>&2\n@exit /b 3\n"});
  EXPECT_EQ(RunTool(ctx, tool, "-x 1"), 3);

  ASSERT_EQ(ui.runs.size(), 1u);
  const ToolRunRecord& run = ui.runs[0];
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_FALSE(run.stopped);
  EXPECT_EQ(run.commandLine, "\"" + tool + "\" -x 1");
  EXPECT_EQ(run.workingDirectory, dir.path().string());
  EXPECT_NE(run.output.find("one"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("two"), std::string::npos) << run.output;
  EXPECT_EQ(ui.output.Text(), run.output) << "the window saw what the record keeps";
  EXPECT_EQ(ui.finishedTools, 1);
}

#ifdef _WIN32
constexpr const char* LineEnd = "\r\n";
#else
constexpr const char* LineEnd = "\n";
#endif

// A tool that asks waits for the person: its input is a pipe that only their answer is
// written to, handed over once the prompt stands in the output. What it does next, and
// its exit code, are what the answer makes them, as in a console of its own.
TEST_F(RunToolTest, AToolThatAsksWaitsForTheAnswer) {
  struct Case {
    const char* name;
    ToolScript script;
    std::string prompt;
    std::string answer;
    int exitCode;
    const char* output;  // what the tool said after the answer
  };
#ifdef _WIN32
  // The command interpreter's own prompts differ between versions (and Wine's keeps the
  // CR of a typed line), so each tool says what it asks on a line of its own and the
  // interpreter's prompt is set aside.
  const Case cases[] = {
      {"any key (pause)", {"", "@echo Power-cycle the target.\n@pause >nul\n@echo went on\n@exit /b 3\n"},
       "Power-cycle the target.\r\n", "x", 3, "went on"},
      {"a typed line (set /p)", {"", "@echo Target name?\n@set /p name=\n@echo name [%name%]\n@exit /b 4\n"},
       "Target name?\r\n", std::string("Q5") + LineEnd, 4, "name [Q5"},
      // No "choice" row: Wine's choice reads no redirected input (it ends at once with
      // 0), so where these tests run it cannot be shown either way.
  };
#else
  const Case cases[] = {
      {"any key (pause)",
       {"#!/bin/sh\nprintf 'Press any key to continue . . . '\nhead -c 1 >/dev/null\necho\necho went on\nexit 3\n", ""},
       "Press any key to continue . . . ", "x", 3, "went on"},
      {"a typed line (set /p)",
       {"#!/bin/sh\nprintf 'Target name? '\nread name\necho \"name [$name]\"\nexit 4\n", ""},
       "Target name? ", std::string("Q5") + LineEnd, 4, "name [Q5]"},
      {"one key of a choice (choice)",
       {"#!/bin/sh\nprintf 'Go on [Y,N]?'\nkey=$(head -c 1)\necho \"$key\"\n[ \"$key\" = N ] && exit 2\nexit 1\n", ""},
       "Go on [Y,N]?", "N", 2, "N"},
  };
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.promptAnswers = {{c.prompt, c.answer}};
    ui.answered = 0;
    ui.runs.clear();
    const std::string tool = Tool("ask.bat", c.script);

    EXPECT_EQ(RunTool(ctx, tool, ""), c.exitCode);

    EXPECT_EQ(ui.answered, 1u);
    EXPECT_EQ(ui.answersNotTaken, 0);
    ASSERT_EQ(ui.runs.size(), 1u);
    const std::string& output = ui.runs[0].output;
    const auto prompt = output.find(c.prompt);
    ASSERT_NE(prompt, std::string::npos) << output;
    EXPECT_NE(output.find(c.output, prompt + c.prompt.size()), std::string::npos) << output;
  }
}

// An answer the tool never reads fills the pipe and no more; one for a tool that closed
// its input is lost without harm (no SIGPIPE for us). Either way the person is told that
// the tool did not take it.
TEST_F(RunToolTest, AnAnswerNobodyReadsDoesNoHarm) {
  struct Case {
    const char* name;
    ToolScript script;
    int exitCode;
  };
  const Case cases[] = {
      // "done" without a line end, as a prompt stands.
      {"never reads", {"#!/bin/sh\nprintf done\nexit 5\n", "@<nul set /p =done\n@exit /b 5\n"}, 5},
      {"closed its input",
       {"#!/bin/sh\nexec 0<&-\nprintf done\nsleep 0.2\nexit 6\n", "@<nul set /p =done\n@exit /b 6\n"}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.promptAnswers = {{"done", std::string(100000, 'x')}};
    ui.answered = 0;
    ui.answersNotTaken = 0;
    EXPECT_EQ(RunTool(ctx, Tool("quiet.bat", c.script), ""), c.exitCode);
    EXPECT_EQ(ui.answered, 1u);
    EXPECT_EQ(ui.answersNotTaken, 1);
  }
}

TEST_F(RunToolTest, WithTheNullDeviceAsInputAPromptGetsAnEndAndGoesOn) {
  ui.toolInput = ToolInput::Null;  // a script's command line: nobody is there to answer
  const std::string tool = Tool("ask.bat", {"#!/bin/sh\nread answer\necho \"after [$answer]\"\n",
                                            "@pause\n@echo after []\n"});
  EXPECT_EQ(RunTool(ctx, tool, ""), 0);
  ASSERT_EQ(ui.runs.size(), 1u);
  EXPECT_NE(ui.runs[0].output.find("after []"), std::string::npos) << ui.runs[0].output;
}

TEST_F(RunToolTest, StopToolEndsAToolWaitingForAnAnswer) {
  const std::string tool = Tool("ask.bat", {"#!/bin/sh\nprintf 'Press any key '\nread answer\nexit 0\n", "@pause\n"});
  ui.stopRequested = true;
  EXPECT_EQ(RunTool(ctx, tool, ""), -1);
  ASSERT_EQ(ui.runs.size(), 1u);
  EXPECT_TRUE(ui.runs[0].stopped);
}

TEST_F(RunToolTest, AStoppedToolCountsAsNotRun) {
  const std::string tool = Tool("hang.bat", {"#!/bin/sh\nwhile :; do sleep 0.1; done\n", "@echo off\n:again\ngoto again\n"});
  ui.stopRequested = true;
  EXPECT_EQ(RunTool(ctx, tool, ""), -1);
  ASSERT_EQ(ui.runs.size(), 1u);
  EXPECT_TRUE(ui.runs[0].stopped);
  EXPECT_EQ(ui.runs[0].exitCode, -1);
  EXPECT_EQ(ui.finishedTools, 1);
  EXPECT_TRUE(ui.messages.empty()) << "the caller's failure path says what failed";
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
