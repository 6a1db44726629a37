/*
 * Checks QueryDeviceInfo, which runs two tools in Kernel and fills ctx.TargetInfo from the files
 * they leave. The query deletes both old result files, runs get_device_type.bat and then
 * get_devinf.bat, and only after both reads the type and then the info. A step that fails ends the
 * query with an Err line in the log. The list of calls, the log and the recorded boxes show how
 * far a query came.
 */
#include "target/DeviceInfo.h"
#include "TargetToolsFixture.h"

namespace quillex {
namespace {

using test::TestMac;
using test::WriteFile;

class DeviceInfoTest : public test::TargetToolsTest {
 protected:
  DeviceInfoTest() {
    // Left by an earlier query: every query starts from empty and 0.
    ctx.TargetInfo = {"1.7.5 current build", "old info\n", 9};
  }
};

TEST_F(DeviceInfoTest, ReadsBothFilesAfterBothToolsRan) {
  ASSERT_TRUE(QueryDeviceInfo(ctx, TestMac, &log));
  EXPECT_EQ(Calls(), "get_device_type.bat 192.0.2.2 02-A7-3C-00-00-00\n"
                     "get_devinf.bat 192.0.2.2 02-A7-3C-00-00-00\n");
  EXPECT_EQ(ctx.TargetInfo.DeviceType, 5);
  // First line only, its CR LF read as the LF that stays.
  EXPECT_EQ(ctx.TargetInfo.DeviceInfo, "dev=Q5 hw=Phone 4-20 #1.0 pin=4\n");
  // Only the type and the info are reset by a query; the version text stays.
  EXPECT_EQ(ctx.TargetInfo.VersionText, "1.7.5 current build");
  const std::vector<std::string> expected = {"get target's info :", "device_type = 0x05",
                                             "devinf = dev=Q5 hw=Phone 4-20 #1.0 pin=4\n", "Ok."};
  EXPECT_EQ(log.lines, expected);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DeviceInfoTest, ResultFileContents) {
  struct Case {
    const char* name;
    std::string typeFile;
    std::string infoFile;
    std::uint8_t type;
    const char* typeLine;
    std::string info;
  };
  // Longer than the 511 characters that are kept. The cut takes the LF away too, so that case
  // expects text with no line end.
  const std::string longLine(600, 'x');
  // The type is read as hex, with or without 0x, and kept in one byte: 0x1f is 31, and 1A2 is 418,
  // of which the low byte A2 stays. Text that is no hex number gives 0, as does an empty file, and
  // the query still succeeds.
  const Case cases[] = {
      {"0x1f", "0x1f\n", "a\n", 31, "device_type = 0x1F", "a\n"},
      {"1A2 keeps its low byte", "1A2", "a\n", 0xA2, "device_type = 0xA2", "a\n"},
      {"not hex gives 0", "none\n", "a\n", 0, "device_type = 0x00", "a\n"},
      {"empty type file gives 0", "", "a\n", 0, "device_type = 0x00", "a\n"},
      {"600 characters cut to 511", "05", longLine + "\n", 5, "device_type = 0x05", longLine.substr(0, 511)},
      {"empty devinf still succeeds", "05", "", 5, "device_type = 0x05", ""},
      {"a long tail after the type is ignored", "0x1f\n" + std::string(1 << 20, 'j'), "a\n", 31, "device_type = 0x1F",
       "a\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.lines.clear();
    // The contents go to files outside Kernel, and the tools copy them in as their results. The
    // relative paths work because the tools run in Kernel.
    WriteFile(dir.path() / "type.src", c.typeFile);
    WriteFile(dir.path() / "info.src", c.infoFile);
    Tool("get_device_type.bat", "cp ../type.src get_device_type.tmp");
    Tool("get_devinf.bat", "cp ../info.src get_devinf.tmp");

    ASSERT_TRUE(QueryDeviceInfo(ctx, TestMac, &log));
    EXPECT_EQ(ctx.TargetInfo.DeviceType, c.type);
    EXPECT_EQ(ctx.TargetInfo.DeviceInfo, c.info);
    ASSERT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(log.lines[1], c.typeLine);
    EXPECT_EQ(log.lines[2], "devinf = " + c.info);
  }
}

TEST_F(DeviceInfoTest, FailuresLogTheirLineAndLeaveTheRecordReset) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::vector<std::string> lines;  // after "get target's info :"
    std::uint8_t type;
    const char* calls;
  };
  // A named string that outlives the loop, since the cases keep only its c_str() pointer.
  const std::string both = "get_device_type.bat 192.0.2.2 02-A7-3C-00-00-00\n"
                           "get_devinf.bat 192.0.2.2 02-A7-3C-00-00-00\n";
  // A negative exit from the first tool stops the query before the second, though a result file
  // was written. From the second, it leaves the type file unread, so the type is 0. A missing type
  // file is noticed only after both tools have run. With the info file missing, the type has
  // already been read and stays 5.
  const Case cases[] = {
      {"device type tool exits negative",
       [&] { Tool("get_device_type.bat", "printf 5 > get_device_type.tmp; exit -2"); },
       {"Err: Can't get target's device_type."}, 0, "get_device_type.bat 192.0.2.2 02-A7-3C-00-00-00\n"},
      {"devinf tool exits negative", [&] { Tool("get_devinf.bat", "printf 'a\\n' > get_devinf.tmp; exit -1"); },
       {"Err: Can't get target's devinf."}, 0, both.c_str()},
      {"device type file missing", [&] { Tool("get_device_type.bat", "exit 0"); },
       {"Err: Can't get target's device_type."}, 0, both.c_str()},
      {"devinf file missing", [&] { Tool("get_devinf.bat", "exit 0"); },
       {"device_type = 0x05", "Err: Can't get target's devinf."}, 5, both.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tools add to this file, so the calls of the case before must go.
    std::filesystem::remove(dir.path() / "calls.log");
    Tool("get_device_type.bat", "printf '05\\n' > get_device_type.tmp");
    Tool("get_devinf.bat", "printf 'a\\n' > get_devinf.tmp");
    // Comes after the two good tools are written, so that a case replaces just the one it is
    // about.
    c.arrange();
    // Old values again, so that a type of 0 and an empty info show the query's own reset.
    ctx.TargetInfo = {"v", "old info\n", 9};
    log.lines.clear();

    EXPECT_FALSE(QueryDeviceInfo(ctx, TestMac, &log));
    std::vector<std::string> expected = {"get target's info :"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(ctx.TargetInfo.DeviceType, c.type);
    EXPECT_EQ(ctx.TargetInfo.DeviceInfo, "");
    EXPECT_EQ(Calls(), c.calls);
    EXPECT_TRUE(ui.messages.empty());
  }
}

TEST_F(DeviceInfoTest, StaleFilesAreDeletedBeforeEitherToolRuns) {
  WriteFile(Kernel() / "get_device_type.tmp", "07\n");
  WriteFile(Kernel() / "get_devinf.tmp", "stale\n");
  // The device type tool checks that the devinf file is already gone.
  Tool("get_device_type.bat", "[ -e get_devinf.tmp ] && exit 0; printf '05\\n' > get_device_type.tmp");
  Tool("get_devinf.bat", "exit 0");

  EXPECT_FALSE(QueryDeviceInfo(ctx, TestMac, &log));
  // 5 rather than 7 shows that the old type file was replaced, and that the devinf file was gone
  // when the first tool looked.
  EXPECT_EQ(ctx.TargetInfo.DeviceType, 5);
  EXPECT_EQ(log.lines.back(), "Err: Can't get target's devinf.");
  EXPECT_FALSE(std::filesystem::exists(Kernel() / "get_devinf.tmp"));
}

TEST_F(DeviceInfoTest, StaleFileThatCannotBeDeletedIsNeverReadAsNew) {
  // A folder in its place cannot be removed while it holds something.
  WriteFile(Kernel() / "get_devinf.tmp" / "inside", "x");
  EXPECT_FALSE(QueryDeviceInfo(ctx, TestMac, &log));
  EXPECT_EQ(log.lines.back(), "Err: Can't get target's devinf.");
  // The failed deletion ends the query before either tool starts.
  EXPECT_EQ(Calls(), "");
  ASSERT_EQ(ui.messages.size(), 1u);
  // rfind from position 0 tests for a prefix; the rest of the message is left open.
  EXPECT_EQ(ui.messages[0].text.rfind("Can't delete " + (Kernel() / "get_devinf.tmp").string(), 0), 0u);
}

TEST_F(DeviceInfoTest, MissingToolsAndKernel) {
  // The three parts build on each other, each taking away more: first the info tool, then the type
  // tool, then Kernel itself.
  std::filesystem::remove(Kernel() / "get_devinf.bat");
  EXPECT_FALSE(QueryDeviceInfo(ctx, TestMac, &log));
  EXPECT_EQ(log.lines.back(), "Err: Can't get target's devinf.");
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Err: Can't find get_devinf.bat");
  // The device type tool had run; its file stays unread in Kernel.
  EXPECT_TRUE(std::filesystem::exists(Kernel() / "get_device_type.tmp"));
  EXPECT_EQ(ctx.TargetInfo.DeviceType, 0);

  std::filesystem::remove(Kernel() / "get_device_type.bat");
  ui.messages.clear();
  EXPECT_FALSE(QueryDeviceInfo(ctx, TestMac, &log));
  EXPECT_EQ(log.lines.back(), "Err: Can't get target's device_type.");
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Err: Can't find get_device_type.bat");

  std::filesystem::remove_all(Kernel());
  ui.messages.clear();
  log.lines.clear();
  EXPECT_FALSE(QueryDeviceInfo(ctx, TestMac, &log));
  const std::vector<std::string> expected = {"get target's info :",
                                             "Err: Can't change dir to " + Kernel().string()};
  EXPECT_EQ(log.lines, expected);
  // A missing Kernel gives a log line and no box, unlike a missing tool, which gives both.
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace quillex
