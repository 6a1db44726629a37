/*
 * Runs DownloadFirmware against a fake Kernel folder and checks the box it ends with, whether
 * flashing started and what became of the parameter files. The fixture first stores a scrambled
 * parameter file; a test then installs fake tools that play a certain target, runs the command and
 * reads back the boxes, the log and the files the tools left. The readable copy of the parameters
 * may exist only during the upgrade, so the tests look for it after success, failure and an
 * exception.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeKernel.h"
#include "support/TestSupport.h"
#include "upgrade/Download.h"
#include "upgrade/Scrambler.h"

namespace quillex {
namespace {

namespace fs = std::filesystem;
using test::FakeTarget;
using test::ReadFile;
using test::WriteFile;

// The firmware value has to equal the version in the success box, including the two blanks in "Jan
// 9". The CR LF line ends let the byte comparison notice any newline conversion.
const std::string Params = "model=Quillex5\r\nfirmware=TQ5481 1.7.5 Jan  9 2007 11:58:56\r\n";
const std::string OtherHardware = "dev=Quillex5 hw=Phone 4-40 #2.1 pin=4 lines=1";

// ScrambleBuffer changes its buffer in place, so the text is copied into bytes first and the
// caller's string stays as it is.
std::string Scrambled(const std::string& plain) {
  std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
  ScrambleBuffer(bytes);
  return {bytes.begin(), bytes.end()};
}

class DownloadTest : public test::UpgradeCommandTest {
 protected:
  // Members are initialised before the constructor body runs, so stored already holds its path
  // although it is declared further down.
  DownloadTest() { WriteFile(stored, Scrambled(Params)); }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const auto& message : ui.messages) texts.push_back(message.caption + ": " + message.text);
    return texts;
  }

  fs::path stored = dir.path() / "Tool" / "prm_Quillex5.dat";
  fs::path plain = dir.path() / "Tool" / "prm_Quillex5.inf";
};

TEST_F(DownloadTest, Outcomes) {
  const std::string success = "Success: Upgrade complete. Current Version is TQ5481 1.7.5 Jan  9 2007 11:58:56";
  const std::string fail = "Fail: Upgrade Fail";
  struct Case {
    const char* name;
    FakeTarget target;
    bool answer;
    std::string box;
    bool flashed;
  };
  // The answer matters only when the configurations differ; No then ends the run before flashing.
  // After flashing, the version read back must equal the one in the parameter file, letter case
  // included.
  const Case cases[] = {
      {"configurations match", {}, false, success, true},
      {"mismatch answered Yes", {.devinf = OtherHardware}, true, success, true},
      {"mismatch answered No", {.devinf = OtherHardware}, false, "Error: HW doesn't match, upgrade failed.", false},
      {"another version afterwards", {.versionAfterFlash = "0.0.1"}, false, fail, true},
      {"version differs in case", {.versionAfterFlash = "tq5481 1.7.5 jan  9 2007 11:58:56"}, false, fail, true},
      {"flash fails", {.flashExit = -105}, false, fail, true},
      {"version cannot be read", {.versionAfterFlash = "ERROR: no answer"}, false, fail, true},
      {"target does not answer the probe", {.probeExit = 1}, false, fail, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the folder also removes flash_args.txt from the previous case, whose presence is
    // the sign that flashing was started.
    fs::remove_all(Kernel());
    test::InstallKernel(dir.path(), c.target);
    ui.messages.clear();
    log.lines.clear();
    ui.yesNoAnswer = c.answer;

    DownloadFirmware(ctx, &log);

    // Stops the test on a wrong number of boxes, because the next check reads the first one.
    ASSERT_EQ(Boxes(), std::vector<std::string>{c.box});
    EXPECT_EQ(ui.messages[0].icon, c.box == success ? BoxIcon::None : BoxIcon::Error);
    EXPECT_EQ(fs::exists(Kernel() / "flash_args.txt"), c.flashed);
    if (c.flashed) {
      EXPECT_EQ(ReadFile(Kernel() / "flash_params.txt"), Params);  // decoded byte for byte
    }
    EXPECT_FALSE(fs::exists(plain));
    EXPECT_EQ(ReadFile(stored), Scrambled(Params));
  }
}

TEST_F(DownloadTest, RefusedMismatchTouchesNoParameterFileAndLogsNothing) {
  test::InstallKernel(dir.path(), {.devinf = OtherHardware});
  // The readable file is planted before the run. Its unchanged content shows that the refusal came
  // before the step that writes and removes it.
  WriteFile(plain, "left by hand\n");
  ui.yesNoAnswer = false;

  DownloadFirmware(ctx, &log);

  EXPECT_EQ(ReadFile(plain), "left by hand\n");
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(DownloadTest, FailedParameterFilesEndWithTheirOwnBox) {
  test::InstallKernel(dir.path(), {});
  // Without the stored file two boxes follow each other, an information and an error, and the run
  // ends without the general "Upgrade Fail" box and without flashing.
  fs::remove(stored);

  DownloadFirmware(ctx, &log);

  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Information: Can't find " + stored.string() + "\nTry to create it.",
                                               "Error: Can't find " + plain.string()}));
  EXPECT_TRUE(log.lines.empty());
  EXPECT_FALSE(fs::exists(Kernel() / "flash_args.txt"));
}

TEST_F(DownloadTest, PlainFileIsRemovedWhenTheUpgradeThrows) {
  test::InstallKernel(dir.path(), {});
  // Throws once program_flash.bat is the last tool started, when the readable parameter file is in
  // use. It can be gone afterwards only if it is also removed while the exception passes through.
  ui.onPump = [&] {
    if (!ui.startedTools.empty() && ui.startedTools.back() == "program_flash.bat") {
      throw std::runtime_error("interrupted");
    }
  };

  EXPECT_THROW(DownloadFirmware(ctx, &log), std::runtime_error);

  EXPECT_FALSE(fs::exists(plain));
  EXPECT_TRUE(fs::exists(stored));
}

}  // namespace
}  // namespace quillex
