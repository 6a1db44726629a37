#include "target/VersionQuery.h"
#include "TargetToolsFixture.h"

namespace quillex {
namespace {

using test::ShownMessage;
using test::TestMac;
using test::WriteFile;

const std::string VersionFailed = "Err: Can't get target's version.";
// Fixes the order of the tools as well as their words: the address from ctx.CurrentIp first, then
// the MAC passed to the query.
const std::string AllThree = "version.bat 192.0.2.2 02-A7-3C-00-00-00\n"
                             "get_device_type.bat 192.0.2.2 02-A7-3C-00-00-00\n"
                             "get_devinf.bat 192.0.2.2 02-A7-3C-00-00-00\n";

class VersionQueryTest : public test::TargetToolsTest {
 protected:
  // version.bat leaves exactly `content` as verinfo.txt and ends with `exitCode`.
  void VersionAnswers(const std::string& content, int exitCode = 0) {
    WriteFile(dir.path() / "verinfo.src", content);
    Tool("version.bat", "cp ../verinfo.src verinfo.txt\nexit " + std::to_string(exitCode));
  }
};

TEST_F(VersionQueryTest, VersionThenDeviceInformation) {
  ASSERT_TRUE(QueryVersion(ctx, TestMac, &log));
  EXPECT_EQ(Calls(), AllThree);
  EXPECT_EQ(ctx.TargetInfo.VersionText, "1.7.5 current build");
  EXPECT_EQ(ctx.TargetInfo.DeviceType, 5);
  // The type file holds 05, logged as 0x05. Of the two lines in the information file only the
  // first is kept, with its CR LF turned into a single LF.
  const std::vector<std::string> expected = {
      "get target's version :", "1.7.5 current build", "Ok.", "get target's info :", "device_type = 0x05",
      "devinf = dev=Q5 hw=Phone 4-20 #1.0 pin=4\n", "Ok."};
  EXPECT_EQ(log.lines, expected);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(VersionQueryTest, VersionFileContents) {
  struct Case {
    const char* name;
    std::string content;
    int exitCode;
    bool ok;
    std::string versionText;  // what VersionText holds afterwards
  };
  // Longer than the 39 characters that are kept; the check below makes sure that the row really
  // tests a cut.
  const std::string fifty = "TQ5481 1.7.5 Jan  9 2007 11:58:56 and more words..";
  ASSERT_EQ(fifty.size(), 50u);
  const Case cases[] = {
      {"0.0.1 is an old build", "0.0.1\n", 0, true, "1.2d or earlier"},
      {"0.0.1 only when exact", "0.0.1 \n", 0, true, "0.0.1 "},
      {"CR LF line end", "1.7.5 x\r\nnext\r\n", 0, true, "1.7.5 x"},
      {"no line end", "1.7.5 x", 0, true, "1.7.5 x"},
      {"50 characters cut to 39", fifty + "\n", 0, true, fifty.substr(0, 39)},
      {"lower-case error is a version", "1.7.5 error\n", 0, true, "1.7.5 error"},
      {"exit 1 with a valid line answered", "1.7.5 x\n", 1, true, "1.7.5 x"},
      {"ERROR anywhere fails", "1.7.5 ERROR 3\n", 0, false, "1.7.5 ERROR 3"},
      {"empty first line fails", "\n1.7.5 x\n", 0, false, ""},
      {"empty file fails", "", 0, false, ""},
      {"exit negative fails", "1.7.5 x\n", -5, false, ""},
  };
  // Only the first line counts, and it is compared as it stands: 0.0.1 becomes the text for old
  // builds, but with a blank after it stays as it is. ERROR is matched in capitals only. An exit
  // code of 1 is accepted with a valid line, a negative one fails whatever the file says.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.lines.clear();
    std::filesystem::remove(dir.path() / "calls.log");
    VersionAnswers(c.content, c.exitCode);

    EXPECT_EQ(QueryVersion(ctx, TestMac, &log), c.ok);
    // TargetInfo is not reset between rows. The row after ERROR expects an empty text, so the
    // query itself has to clear what the previous one left.
    EXPECT_EQ(ctx.TargetInfo.VersionText, c.versionText);
    ASSERT_GE(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "get target's version :");
    if (c.ok) {
      EXPECT_EQ(log.lines[1], c.versionText);
      EXPECT_EQ(log.lines[2], "Ok.");
      EXPECT_EQ(Calls(), AllThree);
    } else {
      EXPECT_EQ(log.lines, (std::vector<std::string>{"get target's version :", VersionFailed}));
      // After a failed version the two device tools must not be started.
      EXPECT_EQ(Calls(), "version.bat 192.0.2.2 02-A7-3C-00-00-00\n");
    }
  }
}

TEST_F(VersionQueryTest, StaleVersionFileNeverCounts) {
  WriteFile(Kernel() / "verinfo.txt", "1.7.5 stale\n");
  Tool("version.bat", "exit 0");
  EXPECT_FALSE(QueryVersion(ctx, TestMac, &log));
  EXPECT_EQ(log.lines.back(), VersionFailed);
  EXPECT_EQ(ctx.TargetInfo.VersionText, "");

  // One that cannot be deleted stops the query before the tool runs.
  WriteFile(Kernel() / "verinfo.txt" / "inside", "x");
  // verinfo.txt is now a folder with a file inside, which a plain delete refuses. It could only be
  // made because the query above had removed the old file of that name.
  std::filesystem::remove(dir.path() / "calls.log");
  log.lines.clear();
  EXPECT_FALSE(QueryVersion(ctx, TestMac, &log));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"get target's version :", VersionFailed}));
  // No call was noted: the query gave up before version.bat could start.
  EXPECT_EQ(Calls(), "");
  ASSERT_EQ(ui.messages.size(), 1u);
  // rfind from position 0 tests for a prefix, so whatever follows the path in the message is left
  // open.
  EXPECT_EQ(ui.messages[0].text.rfind("Can't delete " + (Kernel() / "verinfo.txt").string(), 0), 0u);
}

TEST_F(VersionQueryTest, MissingToolOrKernel) {
  std::filesystem::remove(Kernel() / "version.bat");
  EXPECT_FALSE(QueryVersion(ctx, TestMac, &log));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"get target's version :", VersionFailed}));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Err: Can't find version.bat");
  EXPECT_EQ(ui.messages[0].caption, "Error");

  std::filesystem::remove_all(Kernel());
  log.lines.clear();
  EXPECT_FALSE(QueryVersion(ctx, TestMac, &log));
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"get target's version :", "Err: Can't change dir to " + Kernel().string()}));
  // Still the one box from the missing tool: a missing Kernel is only logged, with a line of its
  // own in place of the usual failure line.
  EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(VersionQueryTest, BuildTextIsFormattedFromWhatWasKnownBeforeTheQuery) {
  VersionAnswers("1.7.1 Mar 30 2006 06:31:26\n");
  // The version line is formatted before the device tools run, so it shows this 7 and the earlier
  // text, although the same query then sets the type to 5.
  ctx.TargetInfo.DeviceType = 7;
  ctx.TargetInfo.DeviceInfo = "earlier target\n";

  ASSERT_TRUE(QueryVersion(ctx, TestMac, &log));
  EXPECT_EQ(log.lines[1], " 1.7.1RC9 [1.7.1-7]\n\nDevice Infomation:\nearlier target\n");
  EXPECT_EQ(ctx.TargetInfo.DeviceType, 5);
}

TEST_F(VersionQueryTest, GetVersionShowsTheResult) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    ShownMessage box;
    std::vector<std::string> logged;
  };
  const std::string info = "dev=Q5 hw=Phone 4-20 #1.0 pin=4\n";
  const std::vector<std::string> infoLines = {"get target's info :", "device_type = 0x05", "devinf = " + info, "Ok."};
  // Builds the full log of a successful query, in which only the version line differs from row to
  // row.
  auto queried = [&](const std::string& versionLine) {
    std::vector<std::string> lines = {"get target's version :", versionLine, "Ok."};
    lines.insert(lines.end(), infoLines.begin(), infoLines.end());
    return lines;
  };
  const Case cases[] = {
      {"current build", [] {}, {"Current Version is 1.7.5 current build", "Success", BoxIcon::None},
       queried("1.7.5 current build")},
      {"old build", [&] { VersionAnswers("0.0.1\n"); },
       {"Current Version is 1.2d or earlier", "Success", BoxIcon::None}, queried("1.2d or earlier")},
      // The log line was made before the device information was read; the box after.
      {"build text", [&] { VersionAnswers("1.7.1 May 29 2006 05:29:06\n"); },
       {"Current Version is  1.7.1RC10 [1.7.1-5]\n\nDevice Infomation:\n" + info, "Success", BoxIcon::None},
       queried(" 1.7.1RC10 [1.7.1-0]\n\nDevice Infomation:\n")},
      {"version fails", [&] { VersionAnswers("ERROR\n"); }, {"Can't get target's version", "Error", BoxIcon::Error},
       {"get target's version :", VersionFailed}},
      {"device information fails", [&] { Tool("get_devinf.bat", "exit -1"); },
       {"Can't get target's version", "Error", BoxIcon::Error},
       {"get target's version :", "1.7.5 current build", "Ok.", "get target's info :",
        "Err: Can't get target's devinf."}},
  };
  // In the build text row the type is 0 when the line is logged and 5 when the box is made, hence
  // 1.7.1-0 in one and 1.7.1-5 in the other. In the last row the version is read and logged, yet
  // the box reports failure because the device information is missing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tool("get_devinf.bat", "printf 'dev=Q5 hw=Phone 4-20 #1.0 pin=4\\r\\n' > get_devinf.tmp");
    VersionAnswers("1.7.5 current build\n");
    c.arrange();
    // Not the address used elsewhere, so the call log proves that it comes from the context. The
    // bytes 0A and FF also check for two digits and capitals.
    ctx.UpgradeMac = Mac{{0x02, 0xA7, 0x3C, 0x00, 0x0A, 0xFF}};
    ctx.TargetInfo = {};
    ui.messages.clear();
    log.lines.clear();
    std::filesystem::remove(dir.path() / "calls.log");

    GetVersion(ctx, &log);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, c.box.text);
    EXPECT_EQ(ui.messages[0].caption, c.box.caption);
    EXPECT_EQ(ui.messages[0].icon, c.box.icon);
    EXPECT_EQ(log.lines, c.logged);
    EXPECT_EQ(Calls().substr(0, Calls().find('\n')), "version.bat 192.0.2.2 02-A7-3C-00-0A-FF");
  }
}

}  // namespace
}  // namespace quillex
