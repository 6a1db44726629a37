// The Download command against the simulated tool set: real tools, real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DemoFolder.h"
#include "core/MacFields.h"
#include "support/TestSupport.h"
#include "target/VersionQuery.h"
#include "upgrade/Download.h"

namespace quillex {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using nlohmann::json;
using test::DemoFolder;
using test::ReadFile;
using test::RecordingLog;
using test::RecordingUi;
using test::WriteFile;

// Caption and text are joined the way Boxes() joins them, so both constants compare directly with
// its entries. The version is the one the demo target reports after the flash; the log lists the
// same text under "get target's version :".
const std::string Success = "Success: Upgrade complete. Current Version is TQ5481 1.7.5 Jan  9 2007 11:58:56";
const std::string Fail = "Fail: Upgrade Fail";

// GoogleTest builds a new fixture for every test, so each test starts with its own demo folder,
// empty recorders and a plain parameter file that no Download has consumed yet.
class DownloadEndToEndTest : public ::testing::Test {
 protected:
  // Reads the Upgrade tab's default target through the first interface, as the window does.
  void ReadTarget() {
    ctx.Interfaces[0].IpText = "192.0.2.2";
    // A failed ASSERT leaves only this helper: the test is marked as failed, but its body carries
    // on after ReadTarget().
    ASSERT_TRUE(ReadUpgradeTarget(ctx, 0, {"02", "A7", "3C", "00", "00", "00"}));
  }
  Lines Boxes() const {
    Lines texts;
    for (const auto& message : ui.messages) texts.push_back(message.caption + ": " + message.text);
    return texts;
  }
  fs::path Plain() const { return demo.path() / "Tool" / "prm_Quillex5.inf"; }
  fs::path Stored() const { return demo.path() / "Tool" / "prm_Quillex5.dat"; }

  DemoFolder demo;
  RecordingUi ui;
  RecordingLog log;
  // Declared last because its initializer uses ui and demo; members are destroyed in reverse
  // order, so the context goes before the folder is removed.
  AppContext ctx{ui, demo.path()};
};

TEST_F(DownloadEndToEndTest, DemoTargetIsUpgradedAndReportsTheBuildsVersion) {
  ReadTarget();
  // Must be read before the Download, which removes the plain file; the copy is what the stored
  // file is compared with below.
  const std::string sampleParams = ReadFile(Plain());

  DownloadFirmware(ctx, &log);

  EXPECT_EQ(Boxes(), (Lines{"Information: Can't find " + Stored().string() + "\nTry to create it.", Success}));
  // The whole log is compared, so an added, lost or reordered line fails. The devinf entry keeps
  // its trailing newline inside the element.
  EXPECT_EQ(log.lines,
            (Lines{"-----------------------------------------------", "Start to upgrade 02-A7-3C-00-00-00",
                   "Check the necessary files:", "Ok.", "Connect to target 02-A7-3C-00-00-00:", "Ok.",
                   "start to upgrade :", "Ok.", "get target's version :", "TQ5481 1.7.5 Jan  9 2007 11:58:56",
                   "Ok.", "get target's info :", "device_type = 0x05",
                   "devinf = dev=Quillex5 mac=02:A7:3C:00:00:00 hw=Phone 4-20 #1.0 pin=4 lines=1 role=master\n",
                   "Ok."}));
  EXPECT_FALSE(fs::exists(Plain()));
  ASSERT_TRUE(fs::exists(Stored()));
  // Same length but different bytes: the parameters are stored in a changed form that neither
  // grows nor shrinks them.
  EXPECT_EQ(fs::file_size(Stored()), sampleParams.size());
  EXPECT_NE(ReadFile(Stored()), sampleParams);

  // Get Version afterwards agrees, and a second Download works from the stored file alone.
  ui.messages.clear();
  GetVersion(ctx, &log);
  DownloadFirmware(ctx, &log);
  EXPECT_EQ(Boxes(), (Lines{"Success: Current Version is TQ5481 1.7.5 Jan  9 2007 11:58:56", Success}));
  EXPECT_FALSE(fs::exists(Plain()));
}

TEST_F(DownloadEndToEndTest, EachFaultEndsWithItsLineAndBox) {
  struct Case {
    const char* name;
    // Nested pairs become JSON objects: {{"exit", {{"read.exe", 1}}}} is {"exit": {"read.exe":
    // 1}}, meaning read.exe ends with code 1.
    json faults;        // of the A target
    Lines logTail;      // the last lines of the log
    std::string box;
  };
  // A failed probe or an unreadable version ends the log with its own error line. The codes -101
  // to -105 each add a specific line and then the shared "Err: upgrade fail."
  const Case cases[] = {
      {"target does not answer the probe",
       {{"exit", {{"read.exe", 1}}}},
       {"Connect to target 02-A7-3C-00-00-00:", "Err: Can't connect to target 02-A7-3C-00-00-00"},
       Fail},
      {"invalid input", {{"exit", {{"program_flash.bat", -101}}}},
       {"Err: invalid input of program_flash.bat.", "Err: upgrade fail."}, Fail},
      {"parameters unusable", {{"exit", {{"program_flash.bat", -102}}}},
       {"Err: failed to process parameters of mkprm.exe", "Err: upgrade fail."}, Fail},
      {"parameter file missing", {{"exit", {{"program_flash.bat", -103}}}},
       {"Err: prm.inf not found.", "Err: upgrade fail."}, Fail},
      {"no image", {{"exit", {{"program_flash.bat", -104}}}},
       {"Err: image generation failed.", "Err: upgrade fail."}, Fail},
      {"programming fails", {{"exit", {{"program_flash.bat", -105}}}},
       {"Err: flash programming failed.", "Err: upgrade fail."}, Fail},
      {"version unreadable afterwards", {{"result", {{"version.bat", "error"}}}},
       {"get target's version :", "Err: Can't get target's version."}, Fail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder, recorders and context per case keep one fault, or a parameter file already
    // used up, from reaching the next case.
    DemoFolder fresh;
    fresh.EditNetwork([&](json& network) { DemoFolder::TargetA(network)["faults"] = c.faults; });
    RecordingUi freshUi;
    RecordingLog freshLog;
    AppContext freshCtx{freshUi, fresh.path()};
    freshCtx.Interfaces[0].IpText = "192.0.2.2";
    ASSERT_TRUE(ReadUpgradeTarget(freshCtx, 0, {"02", "A7", "3C", "00", "00", "00"}));

    DownloadFirmware(freshCtx, &freshLog);

    // Guards the iterator arithmetic below: with one log line and a two-line tail, end() - 2 would
    // point before begin().
    ASSERT_GE(freshLog.lines.size(), c.logTail.size())
        << (freshUi.messages.empty() ? "" : freshUi.messages.back().text) << " "
        << (freshUi.reasons.empty() ? "" : freshUi.reasons.back()) << ToolRunsText(freshUi.runs);
    EXPECT_EQ(Lines(freshLog.lines.end() - static_cast<std::ptrdiff_t>(c.logTail.size()), freshLog.lines.end()),
              c.logTail);
    ASSERT_FALSE(freshUi.messages.empty());
    EXPECT_EQ(freshUi.messages.back().caption + ": " + freshUi.messages.back().text, c.box);
    EXPECT_FALSE(fs::exists(fresh.path() / "Tool" / "prm_Quillex5.inf"));
  }
}

TEST_F(DownloadEndToEndTest, OtherHardwareIsFlashedOnlyWhenTheUserAgrees) {
  demo.EditNetwork([](json& network) {
    // Only the hardware part matters here: "Phone 4-20 #1.0" becomes "Phone 4-40 #2.1", which no
    // longer matches the build, so Download has to ask.
    DemoFolder::TargetA(network)["devinf"] = "dev=Quillex5 mac=02:A7:3C:00:00:00 hw=Phone 4-40 #2.1 pin=4 lines=1";
  });
  ReadTarget();

  ui.yesNoAnswer = false;
  DownloadFirmware(ctx, &log);
  EXPECT_EQ(Boxes(), (Lines{"Error: HW doesn't match, upgrade failed."}));
  // The hardware check comes before the first log line, so a refusal leaves the log empty.
  EXPECT_TRUE(log.lines.empty());
  EXPECT_TRUE(fs::exists(Plain()));  // not touched: no Download got that far

  ui.messages.clear();
  ui.yesNoAnswer = true;
  DownloadFirmware(ctx, &log);
  // Only messages were cleared, so the count covers both runs: one question answered No and one
  // answered Yes.
  EXPECT_EQ(ui.questions.size(), 2u);
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(Boxes().back(), Success);
  EXPECT_FALSE(fs::exists(Plain()));
}

TEST_F(DownloadEndToEndTest, AnotherVersionAfterTheFlashFails) {
  // The firmware line in the plain file decides which version the simulated target runs after the
  // flash. 1.7.6 differs from the expected 1.7.5, so the Download ends in Fail although the target
  // was programmed.
  WriteFile(Plain(), "model=Quillex5\nfirmware=TQ5481 1.7.6 Feb  1 2007 10:00:00\n");
  ReadTarget();

  DownloadFirmware(ctx, &log);

  EXPECT_EQ(Boxes().back(), Fail);
  // The version read back stays in the context even though the command failed.
  EXPECT_EQ(ctx.TargetInfo.VersionText, "TQ5481 1.7.6 Feb  1 2007 10:00:00");
  EXPECT_FALSE(fs::exists(Plain()));
}

}  // namespace
}  // namespace quillex
