#include <gtest/gtest.h>

#include <filesystem>

#include "FakeKernel.h"
#include "support/TestSupport.h"
#include "upgrade/HardwareCheck.h"

namespace quillex {
namespace {

namespace fs = std::filesystem;
using test::FakeTarget;
using test::ReadFile;
using test::RecordingUi;
using test::TempDir;
using test::WriteFile;
using test::WriteScript;

// The value begins three characters past "hw=" and ends before " pin=", blank included. Without
// "hw=" the start falls on index 2, the same as a position of -1 plus the marker's three
// characters, so "abcdef pin=4" gives "cdef" and "ab" has nothing left. A missing end marker, or
// one that comes before the start, gives an empty value.
TEST(HardwareConfigValueTest, TextBetweenTheMarkers) {
  struct Case {
    const char* deviceInfo;
    const char* value;
  };
  const Case cases[] = {
      {"dev=Quillex5 hw=Phone 4-20 #1.0 pin=4 lines=1\n", "Phone 4-20 #1.0"},
      {"hw=A B #C pin=1 hw=X Y #Z pin=2", "A B #C"},      // the first of each marker
      {"dev=Quillex5 hw=Phone 4-20 #1.0 lines=1\n", ""},  // no " pin="
      {"abcdef pin=4", "cdef"},                           // no "hw=": from the third character
      {"pin=4 hw=Phone", ""},                             // no " pin=" with its blank
      {" pin=4 hw=Phone 4-20 #1.0", ""},                  // " pin=" before the value
      {"hw= pin=4", ""},
      {"", ""},
      {"ab", ""},  // no "hw=" and nothing from the third character on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deviceInfo);
    EXPECT_EQ(HardwareConfigValue(c.deviceInfo), c.value);
  }
}

// Both underscores are present whatever is missing, so an empty value composes to "__" and can
// still be compared. Runs of blanks and tabs count as one separator. The "#" starts the third word
// only when it stands apart from the second: in "4-20#1.0" it stays inside the second word and the
// third is empty.
TEST(ComposeHardwareConfigTest, ThreeWordsJoined) {
  struct Case {
    const char* value;
    const char* composed;
  };
  const Case cases[] = {
      {"Phone 4-20 #1.0", "Phone_4-20_1.0"},
      {"  Phone\t4-20   #  1.0  ", "Phone_4-20_1.0"},
      {"Phone 4-20 1.0", "Phone_4-20_"},  // no "#": the third word is missing
      {"Phone 4-20#1.0", "Phone_4-20#1.0_"},
      {"Phone", "Phone__"},
      {"", "__"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ 1234567890123456 #abcdefghijklmnop",
       "ABCDEFGHIJKLMNOPQRS_12345678901_abcdefghijk"},  // cut to 19, 11 and 11 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ComposeHardwareConfig(c.value), c.composed);
  }
}

class HardwareCheckTest : public ::testing::Test {
 protected:
  HardwareCheckTest() { ctx.CurrentIp = "192.0.2.2"; }

  // The order matters: ctx is built from ui and dir.path(), and members are constructed in the
  // order they are declared.
  TempDir dir;
  RecordingUi ui;
  AppContext ctx{ui, dir.path()};
  const std::string mac = "02-A7-3C-00-00-00";
};

// A row with the same configuration, in whatever letter case, passes without a question. On a
// mismatch the yes/no answer becomes the result, and a device text without any configuration is
// handled as a mismatch showing "__", not as an error.
TEST_F(HardwareCheckTest, ComparesIgnoringCaseAndAsksOnAMismatch) {
  struct Case {
    const char* devinf;
    bool answer;
    bool result;
    const char* question;  // nullptr: none asked
  };
  const Case cases[] = {
      {"dev=Quillex5 hw=Phone 4-20 #1.0 pin=4 lines=1", false, true, nullptr},
      {"dev=Quillex5 hw=phone 4-20 #1.0 pin=4 lines=1", false, true, nullptr},
      {"dev=Quillex5 hw=Phone 4-40 #2.1 pin=4 lines=1", false, false,
       "Download the new firmware with hardware configuration = Phone_4-20_1.0 into the target which "
       "hardware configuration =Phone_4-40_2.1 ?"},
      {"dev=Quillex5 hw=Phone 4-40 #2.1 pin=4 lines=1", true, true,
       "Download the new firmware with hardware configuration = Phone_4-20_1.0 into the target which "
       "hardware configuration =Phone_4-40_2.1 ?"},
      {"dev=Quillex5 lines=1", false, false,
       "Download the new firmware with hardware configuration = Phone_4-20_1.0 into the target which "
       "hardware configuration =__ ?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.devinf);
    // The same ui serves all rows, so an earlier row's question would spoil the count. The
    // messages are not cleared, which lets one check after the loop cover the whole table.
    ui.questions.clear();
    ui.yesNoAnswer = c.answer;
    test::InstallKernel(dir.path(), FakeTarget{.devinf = c.devinf});

    EXPECT_EQ(CheckHardwareConfig(ctx, mac), c.result);

    // The line end the tool writes is kept in the stored text; only the composed value is free of
    // it.
    EXPECT_EQ(ctx.TargetInfo.DeviceInfo, std::string(c.devinf) + "\n");
    // The script receives the address first and the MAC second, in the hyphenated form passed in.
    EXPECT_EQ(ReadFile(dir.path() / "Kernel" / "devinf_args.txt"), "192.0.2.2 " + mac + "\n");
    if (c.question == nullptr) {
      EXPECT_TRUE(ui.questions.empty());
    } else {
      ASSERT_EQ(ui.questions.size(), 1u);
      EXPECT_EQ(ui.questions[0].text, c.question);
      EXPECT_EQ(ui.questions[0].caption, "Warning: hardware configuration doesn't match");
    }
  }
  EXPECT_TRUE(ui.messages.empty());
}

// The check shows nothing of its own: the Download's box speaks of a mismatch, so the
// reason it hands back is what tells the real cause.
TEST_F(HardwareCheckTest, UnreadableConfigurationFailsWithoutAQuestionAndSaysWhy) {
  const fs::path kernel = dir.path() / "Kernel";
  struct Case {
    const char* name;
    const char* script;  // get_devinf.bat; nullptr: none
    std::string reason;
  };
  const Case cases[] = {
      {"tool fails", "#!/bin/bash\nexit -3\n",
       "get_devinf.bat failed: it ended with -3 (or could not be started, or was stopped)."},
      {"no result file", "#!/bin/bash\nexit 0\n", "get_devinf.bat ended with 0 but left no get_devinf.tmp."},
      {"tool missing", nullptr, "get_devinf.bat is not in the Kernel folder " + kernel.string() + "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each row, or the "tool missing" row would still find the script written by the
    // row before it.
    fs::remove_all(kernel);
    fs::create_directories(kernel);
    if (c.script != nullptr) WriteScript(kernel / "get_devinf.bat", c.script);
    // A stale answer of a matching target must never count.
    WriteFile(kernel / "get_devinf.tmp", "hw=Phone 4-20 #1.0 pin=4\n");

    std::string reason;
    EXPECT_EQ(CheckHardware(ctx, mac, &reason), HardwareCheck::Unreadable);
    EXPECT_EQ(reason, c.reason);
    // The old answer has to be gone even when the tool failed or was not there to run.
    EXPECT_FALSE(fs::exists(kernel / "get_devinf.tmp"));
  }
  EXPECT_TRUE(ui.questions.empty());
  ASSERT_EQ(ui.messages.size(), 1u);  // only the tool runner's box for the missing tool
  EXPECT_EQ(ui.messages[0].text, "Err: Can't find get_devinf.bat");

  // Without the folder the reason is a different one, and the message count stays at one: this
  // case opens no box.
  fs::remove_all(kernel);
  std::string reason;
  EXPECT_EQ(CheckHardware(ctx, mac, &reason), HardwareCheck::Unreadable);
  EXPECT_EQ(reason, "The Kernel folder " + kernel.string() + " could not be entered, so get_devinf.bat did not run.");
  EXPECT_EQ(ui.messages.size(), 1u);
}

// An empty result file is not the same as a missing one. The check goes on with an empty
// configuration, which mismatches and leads to the question, so answering no gives Refused and not
// Unreadable.
TEST_F(HardwareCheckTest, EmptyAnswerLeavesNoEarlierDeviceInformation) {
  // The redirection creates a file of zero bytes and the script ends with 0, so only the missing
  // content differs from a good run.
  WriteScript(dir.path() / "Kernel" / "get_devinf.bat", "#!/bin/bash\n: > get_devinf.tmp\n");
  ctx.TargetInfo.DeviceInfo = "dev=Quillex5 hw=Phone 4-20 #1.0 pin=4\n";  // another target's
  ui.yesNoAnswer = false;

  std::string reason;
  EXPECT_EQ(CheckHardware(ctx, mac, &reason), HardwareCheck::Refused);

  EXPECT_EQ(ctx.TargetInfo.DeviceInfo, "");
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(reason, "get_devinf.bat left an empty get_devinf.tmp: the target's configuration is unknown.");
}

}  // namespace
}  // namespace quillex
