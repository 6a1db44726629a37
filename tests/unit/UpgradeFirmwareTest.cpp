#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FakeKernel.h"
#include "support/TestSupport.h"
#include "upgrade/UpgradeFirmware.h"

namespace quillex {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using test::FakeTarget;
using test::ReadFile;
using test::WriteFile;

// Must stay above the two lists below, which are built from it: within one file such constants are
// initialised in the order they are written.
const std::string TargetMac = "02-A7-3C-00-00-00";
const Lines Opening{"-----------------------------------------------", "Start to upgrade " + TargetMac,
                    "Check the necessary files:"};
const Lines ProbedOk{"Ok.", "Connect to target " + TargetMac + ":", "Ok.", "start to upgrade :"};

Lines Concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class UpgradeFirmwareTest : public test::UpgradeCommandTest {
 protected:
  UpgradeFirmwareTest() {
    // Differs from the target's address in the last three bytes, so a flash given this old value
    // instead of the freshly probed one would show in its arguments.
    ctx.ProbedMac = Mac{{0x02, 0xA7, 0x3C, 0x99, 0x99, 0x99}};  // an earlier probe's
    WriteFile(dir.path() / "Tool" / "prm_Quillex5.inf", "model=Quillex5\n");
  }
  bool Ran(const std::string& tool) const {
    return std::ranges::find(ui.startedTools, tool) != ui.startedTools.end();
  }
};

TEST_F(UpgradeFirmwareTest, FlashesWithTheProbedTargetThenReadsTheVersionBack) {
  test::InstallKernel(dir.path(), FakeTarget{});

  EXPECT_TRUE(UpgradeFirmware(ctx, &log));

  // The hardware text has blanks here, but the flash tool gets it as the single word
  // Phone_4-20_1.0, since a blank would split it into several arguments.
  const std::string devinf = "dev=Quillex5 mac=02:A7:3C:00:00:00 hw=Phone 4-20 #1.0 pin=4 lines=1\n";
  EXPECT_EQ(log.lines, Concat({Opening, ProbedOk,
                               {"Ok.", "get target's version :", "TQ5481 1.7.5 Jan  9 2007 11:58:56", "Ok.",
                                "get target's info :", "device_type = 0x05", "devinf = " + devinf, "Ok."}}));
  // Both MAC words are the target's: the probe just took it.
  EXPECT_EQ(ReadFile(Kernel() / "flash_args.txt"),
            "192.0.2.2 02-A7-3C-00-00-00 Phone_4-20_1.0 ..\\Tool\\prm_Quillex5.inf 02-A7-3C-00-00-00\n");
  // The parameter file is passed as a path starting with .., which fits only if the tool runs in
  // Kernel. The path is made canonical because the temporary folder may be reached through a link.
  EXPECT_EQ(ReadFile(Kernel() / "flash_cwd.txt"), fs::canonical(Kernel()).string() + "\n");
  EXPECT_EQ(ui.startedTools, (Lines{"read.exe", "program_flash.bat", "version.bat", "get_device_type.bat",
                                    "get_devinf.bat"}));
  // Exactly one wait, of 1000 ms, is asked for in a successful run.
  EXPECT_EQ(ui.waits, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(1000)});
  EXPECT_EQ(ctx.TargetInfo.VersionText, "TQ5481 1.7.5 Jan  9 2007 11:58:56");
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(UpgradeFirmwareTest, ExitCodeOfTheFlashDecides) {
  struct Case {
    int exitCode;
    std::optional<std::string> line;  // before "Err: upgrade fail."; nullopt: success
  };
  const Case cases[] = {
      {-1, "Err: can't run program_flash.bat"},
      {-101, "Err: invalid input of program_flash.bat."},
      {-102, "Err: failed to process parameters of mkprm.exe"},
      {-103, "Err: prm.inf not found."},
      {-104, "Err: image generation failed."},
      {-105, "Err: flash programming failed."},
      {-106, ""},
      {-2, ""},
      {1, std::nullopt},
      {0, std::nullopt},
  };
  // Zero and positive codes count as success, negative ones as failure. -1 and -101 to -105 have a
  // line of their own, while -106 and -2 go straight to the closing line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exitCode);
    log.lines.clear();
    ui.startedTools.clear();
    ui.waits.clear();
    test::InstallKernel(dir.path(), FakeTarget{.flashExit = c.exitCode});

    const bool upgraded = UpgradeFirmware(ctx, &log);

    // Tests whether the optional holds a value, not whether the text is empty: for -106 it holds
    // an empty string, which still means failure but adds no line of its own.
    if (c.line) {
      EXPECT_FALSE(upgraded);
      Lines expected = Concat({Opening, ProbedOk});
      if (!c.line->empty()) expected.push_back(*c.line);
      expected.push_back("Err: upgrade fail.");
      EXPECT_EQ(log.lines, expected);
      // A failed flash must neither wait nor ask the target for its version.
      EXPECT_TRUE(ui.waits.empty());
      EXPECT_FALSE(Ran("version.bat"));
    } else {
      EXPECT_TRUE(upgraded);
      // Opening has 3 lines and ProbedOk 4, so index 7 is the first line after the flash. The size
      // must be known before indexing.
      ASSERT_GT(log.lines.size(), 8u);
      EXPECT_EQ(log.lines[7], "Ok.");
      EXPECT_EQ(log.lines[8], "get target's version :");
      EXPECT_EQ(ui.waits.size(), 1u);
    }
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(UpgradeFirmwareTest, MissingFlashToolIsBoxedAndLogged) {
  // With no exit code the flash tool is left out of the folder, while the probe still works.
  test::InstallKernel(dir.path(), FakeTarget{.flashExit = std::nullopt});

  EXPECT_FALSE(UpgradeFirmware(ctx, &log));

  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Err: Can't find " + (Kernel() / "program_flash.bat").string());
  // A tool that is not there logs the same line as one that ends with -1; only the box, with its
  // full path, tells them apart.
  EXPECT_EQ(log.lines, Concat({Opening, ProbedOk, {"Err: can't run program_flash.bat", "Err: upgrade fail."}}));
}

TEST_F(UpgradeFirmwareTest, StopsBeforeTheFlashWhenSomethingIsMissing) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    Lines tail;
  };
  const Case cases[] = {
      {"no plain parameter file",
       [&] { fs::remove(dir.path() / "Tool" / "prm_Quillex5.inf"); },
       {"Err: Can't find prm file."}},
      {"no Kernel folder", [&] { fs::remove_all(Kernel()); }, {"Err: Can't find Kernel\\read.exe file."}},
      {"no read.exe", [&] { fs::remove(Kernel() / "read.exe"); }, {"Err: Can't find Kernel\\read.exe file."}},
      {"target does not answer",
       [&] { test::InstallKernel(dir.path(), FakeTarget{.probeExit = 1}); },
       {"Ok.", "Connect to target " + TargetMac + ":", "Err: Can't connect to target " + TargetMac}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.path() / "Tool" / "prm_Quillex5.inf", "model=Quillex5\n");
    // Each row takes something away, so the parameter file and the tools are put back first and
    // the row's change comes after them.
    test::InstallKernel(dir.path(), FakeTarget{});
    c.arrange();
    log.lines.clear();
    ui.startedTools.clear();

    EXPECT_FALSE(UpgradeFirmware(ctx, &log));

    // The tail is what follows the opening lines. A missing file leaves out the first Ok., whereas
    // a silent target gets that far and fails at the connection.
    EXPECT_EQ(log.lines, Concat({Opening, c.tail}));
    EXPECT_FALSE(Ran("program_flash.bat"));
    EXPECT_FALSE(fs::exists(Kernel() / "flash_args.txt"));
  }
  EXPECT_TRUE(ui.messages.empty());
  // The failed probe in the last row must leave the earlier address as it was.
  EXPECT_EQ(ctx.ProbedMac, (Mac{{0x02, 0xA7, 0x3C, 0x99, 0x99, 0x99}}));
}

}  // namespace
}  // namespace quillex
