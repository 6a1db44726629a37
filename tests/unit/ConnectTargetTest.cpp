/*
 * Checks that ConnectTarget runs the probe tool read.exe with the current address and the target's
 * MAC, and turns its exit code into true or false. On 0 ctx.ProbedMac becomes the target's MAC;
 * otherwise it stays as it was. The probe is a script that records its folder and arguments, so
 * the tests can compare the whole command. The log pane is optional and doesn't affect the answer.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "tools/ConnectTarget.h"

namespace quillex {
namespace {

using test::ReadFile;
using test::RecordingLog;
using test::RecordingUi;
using test::TempDir;
using test::WriteScript;

const Mac Probed{{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x05}};
// Differs from Probed, so a ProbedMac left alone can be told from one that was set.
const Mac EarlierProbe{{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}};

class ConnectTargetTest : public ::testing::Test {
 protected:
  ConnectTargetTest() {
    ctx.CurrentIp = "192.0.2.2";
    ctx.UpgradeMac = Probed;
    ctx.ProbedMac = EarlierProbe;
  }

  // read.exe records where it ran and the words it got, then ends with `exitCode`.
  void WriteProbe(int exitCode) {
    // Each run overwrites probe.log, so it shows the latest call alone. Its full path puts it in
    // the same place whatever folder the tool runs in.
    WriteScript(dir.path() / "Kernel" / "read.exe",
                "#!/bin/bash\necho \"$PWD|$*\" > \"" + (dir.path() / "probe.log").string() + "\"\nexit " +
                    std::to_string(exitCode) + "\n");
  }

  TempDir dir;
  RecordingUi ui;
  AppContext ctx{ui, dir.path()};
};

TEST_F(ConnectTargetTest, ExitCodeDecidesWithAndWithoutALogPane) {
  struct Case {
    int exitCode;
    bool withPane;
  };
  // Only 0 counts as an answer; a positive and a negative code both fail.
  const Case cases[] = {{0, true}, {0, false}, {1, true}, {1, false}, {-3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "exit " << c.exitCode << (c.withPane ? " with pane" : " no pane"));
    WriteProbe(c.exitCode);
    // An earlier case may have set it, so each one starts from the old value.
    ctx.ProbedMac = EarlierProbe;
    RecordingLog log;

    const bool answered = ConnectTarget(ctx, "02-A7-3C-00-00-05", c.withPane ? &log : nullptr);

    EXPECT_EQ(answered, c.exitCode == 0);
    EXPECT_EQ(ctx.ProbedMac, c.exitCode == 0 ? Probed : EarlierProbe);
    // Run by its full path in the utility's own folder.
    EXPECT_EQ(ReadFile(dir.path() / "probe.log"),
              dir.path().string() + "|-i 192.0.2.2 -m 02-A7-3C-00-00-05 -a 0x0\n");
    std::vector<std::string> expected;
    if (c.withPane) {
      expected = {"Connect to target 02-A7-3C-00-00-05:",
                  c.exitCode == 0 ? "Ok." : "Err: Can't connect to target 02-A7-3C-00-00-05"};
    }
    EXPECT_EQ(log.lines, expected);
    EXPECT_TRUE(ui.messages.empty());
  }
}

TEST_F(ConnectTargetTest, MissingProbeToolFailsAfterTheRunnersBox) {
  RecordingLog log;
  // No WriteProbe call comes before this, so read.exe is missing.
  EXPECT_FALSE(ConnectTarget(ctx, "02-A7-3C-00-00-05", &log));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Err: Can't find " + (dir.path() / "Kernel" / "read.exe").string());
  EXPECT_EQ(log.lines.back(), "Err: Can't connect to target 02-A7-3C-00-00-05");
  EXPECT_EQ(ctx.ProbedMac, EarlierProbe);
}

}  // namespace
}  // namespace quillex
