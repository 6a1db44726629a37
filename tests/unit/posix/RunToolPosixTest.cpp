// Exit codes and argument words as POSIX hands them over: an 8-bit status, and the
// argument text split into words for a program started without a shell. Stopping a
// tool's process group, and output that is large or outlives the tool.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/process.h"
#include "support/TestSupport.h"
#include "tools/RunTool.h"

namespace quillex {
namespace {

using test::ReadFile;
using test::RecordingUi;
using test::TempDir;
using test::WriteScript;

class RunToolPosixTest : public ::testing::Test {
 protected:
  TempDir dir;
  RecordingUi ui;
  AppContext ctx{ui, dir.path()};

  std::string Script(const std::string& name, const std::string& body) {
    WriteScript(dir.path() / name, "#!/bin/bash\n" + body);
    return (dir.path() / name).string();
  }
};

TEST_F(RunToolPosixTest, ReturnsTheToolsExitCodeAsSignedNumber) {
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

TEST_F(RunToolPosixTest, ArgumentTextReachesTheToolAsItsWords) {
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

// True once no process `pid` is left (waiting up to ten seconds for it to go).
bool Gone(pid_t pid) {
  for (int i = 0; i < 1000; ++i) {
    if (::kill(pid, 0) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

pid_t PidIn(const std::filesystem::path& file) {
  const std::string text = ReadFile(file);
  return text.empty() ? 0 : static_cast<pid_t>(std::stol(text));
}

TEST_F(RunToolPosixTest, StopReachesWhatTheToolStarted) {
  const std::string tool = Script("tree.sh", "sleep 300 &\necho $! > \"$(dirname \"$0\")/child.pid\"\necho started\nwait\n");
  ui.onPump = [&] {
    if (ui.output.Text().find("started") != std::string::npos) ui.stopRequested = true;
  };
  EXPECT_EQ(RunTool(ctx, tool, ""), -1);
  const pid_t child = PidIn(dir.path() / "child.pid");
  ASSERT_GT(child, 0);
  EXPECT_TRUE(Gone(child)) << "the tool's own child outlived Stop";
  EXPECT_TRUE(ui.runs.at(0).stopped);
}

TEST_F(RunToolPosixTest, AToolThatIgnoresTheRequestIsEndedAfterTheGrace) {
  const std::string tool = Script("stubborn.sh", "trap '' TERM\necho ready\nwhile :; do sleep 0.1; done\n");
  std::chrono::steady_clock::time_point asked;
  ui.onPump = [&] {
    if (!ui.stopRequested && ui.output.Text().find("ready") != std::string::npos) {
      ui.stopRequested = true;
      asked = std::chrono::steady_clock::now();
    }
  };
  EXPECT_EQ(RunTool(ctx, tool, ""), -1);
  const auto took = std::chrono::steady_clock::now() - asked;
  EXPECT_GE(took, ToolStopGrace - std::chrono::milliseconds(100)) << "it ended before the grace: was SIGTERM ignored?";
  EXPECT_LT(took, ToolStopGrace + std::chrono::seconds(20));
}

TEST_F(RunToolPosixTest, FiftyMegabytesOfOutputKeepOnlyTheLastMegabyte) {
  const std::string tool = Script("chatty.sh",
                                  "yes 'Programming the flash, block after block, 40%' | head -c 50000000\n"
                                  "echo\necho 'the last line'\n");
  EXPECT_EQ(RunTool(ctx, tool, ""), 0);
  const ToolRunRecord& run = ui.runs.at(0);
  EXPECT_EQ(run.output.size(), ToolOutputLimit);
  EXPECT_TRUE(run.outputTruncated);
  EXPECT_TRUE(run.output.ends_with("\nthe last line\n")) << run.output.substr(run.output.size() - 100);
  EXPECT_NE(run.output.find("\nProgramming the flash, block after block, 40%\n"), std::string::npos);
  EXPECT_LE(ui.output.Text().size(), ToolOutputLimit);
}

// The window takes what a tool wrote once a second; a tool that writes more meanwhile
// loses its oldest bytes, and the run's record must still say its output was cut.
TEST_F(RunToolPosixTest, OutputNobodyTookInTimeIsDroppedAndSaidToBe) {
  for (const bool chatty : {false, true}) {
    const std::string tool =
        Script("writes.sh", std::string(chatty ? "head -c 3000000 /dev/zero | tr '\\0' x\n" : "echo some\n") +
                                "echo\necho 'the last line'\n");
    auto child = platform::StartProcess(tool, "", dir.path());
    ASSERT_NE(child, nullptr);
    platform::WaitResult result;
    while ((result = child->WaitFor(std::chrono::seconds(30))).state == platform::WaitState::Running) {
    }
    ASSERT_EQ(result.state, platform::WaitState::Exited);
    const std::string taken = child->TakeOutput();
    EXPECT_LE(taken.size(), ToolOutputLimit);
    EXPECT_TRUE(taken.ends_with("\nthe last line\n"));
    EXPECT_EQ(child->OutputDropped(), chatty);
    EXPECT_EQ(child->TakeOutput(), "");
    EXPECT_EQ(child->OutputDropped(), chatty) << "the drop is remembered once taken";
  }
}

// An owner that takes the output each second has a slow tool's lines read on its takes,
// not woken for line by line; a burst, or an owner that stops taking, has the watcher
// read again. Whoever reads, every byte arrives once and in order.
TEST_F(RunToolPosixTest, OutputTakenEachSecondArrivesWholeWhoeverReadsIt) {
  using namespace std::chrono_literals;
  const std::string lines = "for i in $(seq 1 25); do echo \"line $i\"; sleep 0.1; done\n";
  const std::string burst = "head -c 600000 /dev/zero | tr '\\0' x\necho\n";
  std::string expectedLines;
  for (int i = 1; i <= 25; ++i) expectedLines += "line " + std::to_string(i) + "\n";
  const std::string expectedBurst = std::string(600000, 'x') + "\n";
  struct Case {
    const char* name;
    bool burst;          // 600 kB after the lines: more than the pipe holds
    bool takes;          // the owner takes each second (else once, then only at the end)
    int maxOutputWakes;  // Output activities reported at most
  };
  const Case cases[] = {
      // Read as they come in the first second, then on the takes: about ten wake-ups
      // for 25 lines.
      {"slow lines", false, true, 18},
      // The burst is read as it comes from the first take that finds it.
      {"slow lines, then a burst", true, true, 1000000},
      // Nobody takes: the watcher reads again by itself, so the tool does not wait on
      // its full pipe for good.
      {"a burst nobody takes", true, false, 1000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tool = Script("paced.sh", lines + (c.burst ? burst : "") + "echo 'the end'\n");
    const std::string expected = expectedLines + (c.burst ? expectedBurst : "") + "the end\n";
    std::atomic<int> wakes = 0;
    auto child = platform::StartProcess(tool, "", dir.path(), [&](ToolActivity activity) {
      if (activity == ToolActivity::Output) ++wakes;
    });
    ASSERT_NE(child, nullptr);
    child->OutputTakenEachSecond();
    std::string taken;
    platform::WaitResult result;
    const auto start = std::chrono::steady_clock::now();
    bool tookOnce = false;
    for (;;) {
      result = child->WaitFor(c.takes || !tookOnce ? 1000ms : 30000ms);
      if (result.state != platform::WaitState::Running) break;
      taken += child->TakeOutput();
      tookOnce = true;
      ASSERT_LT(std::chrono::steady_clock::now() - start, 60s) << "the tool waits on its output";
    }
    ASSERT_EQ(result.state, platform::WaitState::Exited);
    taken += child->TakeOutput();
    EXPECT_EQ(taken.size(), expected.size());
    EXPECT_TRUE(taken == expected) << taken.substr(0, 300);
    EXPECT_FALSE(child->OutputDropped());
    EXPECT_LE(wakes.load(), c.maxOutputWakes);
  }
}

TEST_F(RunToolPosixTest, AProgramTheToolLeftRunningDoesNotHoldTheWait) {
  // The left program keeps the output pipe open; the tool's own end is what counts.
  const std::string tool = Script("leaves.sh", "sleep 300 &\necho $! > \"$(dirname \"$0\")/left.pid\"\necho done\nexit 4\n");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunTool(ctx, tool, ""), 4);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_NE(ui.runs.at(0).output.find("done"), std::string::npos);
  const pid_t left = PidIn(dir.path() / "left.pid");
  if (left > 0) ::kill(left, SIGKILL);
}

}  // namespace
}  // namespace quillex
