/*
 * Tests how hex text fields become MAC bytes in an AppContext, and how the text of a single byte
 * is stepped up or down. The fixture tests pass an interface index and field texts to
 * ReadUpgradeTarget or ReadDiagTargets, then check the result, the context and the boxes that
 * RecordingUi kept. The expected order is interface address first, then the length of every field,
 * then conversion byte by byte, so a late failure leaves a MAC partly written.
 */
#include <gtest/gtest.h>

#include "core/MacFields.h"
#include "support/TestSupport.h"

namespace quillex {
namespace {

using test::RecordingUi;

// No field text below is "11", so a byte that still reads 0x11 was not written by the call under
// test.
const Mac OldMac{{0x11, 0x11, 0x11, 0x11, 0x11, 0x11}};

class MacFieldsTest : public ::testing::Test {
 protected:
  MacFieldsTest() {
    ctx.Interfaces[0].IpText = "192.0.2.2";
    ctx.UpgradeMac = OldMac;
    ctx.LocalMac = OldMac;
    ctx.RemoteMac = OldMac;
  }

  // Must stay above ctx, whose initializer uses it: members are constructed in declaration order.
  RecordingUi ui;
  AppContext ctx{ui, "/nowhere"};
};

TEST_F(MacFieldsTest, ReadUpgradeTarget) {
  struct Case {
    const char* name;
    std::array<std::string, 6> fields;
    const char* box;  // nullptr: read without a box
    Mac expected;
  };
  // "-1" has two characters, so it passes the length check and fails only at the sixth byte, after
  // five are stored. " 1" fails at the first byte, so nothing changes.
  const Case cases[] = {
      {"valid, either case", {"02", "a7", "3C", "00", "0f", "FF"}, nullptr, {{0x02, 0xA7, 0x3C, 0x00, 0x0F, 0xFF}}},
      // The length check looks at every field before any byte is converted.
      {"one character", {"02", "A7", "3C", "00", "00", "7"}, "Invalid MAC Address", OldMac},
      {"three characters", {"02", "A7", "3C", "100", "ZZ", "00"}, "Invalid MAC Address", OldMac},
      {"empty", {"02", "", "3C", "00", "00", "00"}, "Invalid MAC Address", OldMac},
      // Two characters that are not hex: bytes before the bad one are already stored.
      {"bad fourth", {"02", "A7", "3C", "G0", "00", "00"}, "Invalid MAC Address",
       {{0x02, 0xA7, 0x3C, 0x11, 0x11, 0x11}}},
      {"blank then digit", {" 1", "A7", "3C", "00", "00", "00"}, "Invalid MAC Address", OldMac},
      {"sign", {"02", "A7", "3C", "00", "00", "-1"}, "Invalid MAC Address", {{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x11}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture, so boxes and bytes left by the previous case must be cleared
    // first.
    ui.messages.clear();
    ctx.UpgradeMac = OldMac;
    EXPECT_EQ(ReadUpgradeTarget(ctx, 0, c.fields), c.box == nullptr);
    EXPECT_EQ(ctx.UpgradeMac, c.expected);
    // Holds for failing cases too: the interface address is stored before the fields are judged.
    EXPECT_EQ(ctx.CurrentIp, "192.0.2.2");
    if (c.box == nullptr) {
      EXPECT_TRUE(ui.messages.empty());
    } else {
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0].text, c.box);
      EXPECT_EQ(ui.messages[0].caption, "Error");
      EXPECT_EQ(ui.messages[0].icon, BoxIcon::Error);
    }
  }
}

TEST_F(MacFieldsTest, EmptyInterfaceIpIsReportedBeforeAnyField) {
  ctx.Interfaces[1].IpText = "";
  ctx.CurrentIp = "198.51.100.1";  // left by an earlier command
  const std::array<std::string, 6> bad = {"", "ZZ", "3C", "00", "00", "00"};
  const std::array<std::string, 12> badDiag = {"", "ZZ"};
  // -1 has to be caught before it is used as an index into Interfaces.
  for (int index : {1, -1}) {  // a row without an address; no row selected
    SCOPED_TRACE(index);
    ui.messages.clear();
    EXPECT_FALSE(ReadUpgradeTarget(ctx, index, bad));
    EXPECT_FALSE(ReadDiagTargets(ctx, index, badDiag));
    // The stale address is replaced by an empty one, not kept, when the read fails.
    EXPECT_EQ(ctx.CurrentIp, "");
    // One box from each call: the bad fields add none of their own.
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, "Can't get the Interface IP");
    EXPECT_EQ(ui.messages[1].text, "Can't get the Interface IP");
    EXPECT_EQ(ui.messages[0].caption, "Error");
  }
  EXPECT_EQ(ctx.UpgradeMac, OldMac);
  EXPECT_EQ(ctx.LocalMac, OldMac);
  EXPECT_EQ(ctx.RemoteMac, OldMac);
}

TEST_F(MacFieldsTest, ReadDiagTargetsChecksAllTwelveThenConvertsInOrder) {
  std::array<std::string, 12> fields = {"02", "A7", "3C", "00", "00", "01", "02", "a7", "3c", "00", "00", "02"};
  ASSERT_TRUE(ReadDiagTargets(ctx, 0, fields));
  EXPECT_EQ(ctx.LocalMac, (Mac{{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x01}}));
  EXPECT_EQ(ctx.RemoteMac, (Mac{{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x02}}));
  EXPECT_EQ(ctx.UpgradeMac, OldMac);

  // A short remote field stops the read before any byte changes, local ones included.
  ctx.LocalMac = ctx.RemoteMac = OldMac;
  fields[11] = "2";
  fields[0] = "ZZ";
  EXPECT_FALSE(ReadDiagTargets(ctx, 0, fields));
  EXPECT_EQ(ctx.LocalMac, OldMac);
  EXPECT_EQ(ctx.RemoteMac, OldMac);

  // A bad remote byte 2: all of LocalMac and remote byte 1 are already stored.
  fields[11] = "02";
  // 0x0A appears in no earlier read, so finding it in LocalMac proves that this call stored it.
  fields[0] = "0A";
  fields[7] = "x7";
  EXPECT_FALSE(ReadDiagTargets(ctx, 0, fields));
  EXPECT_EQ(ctx.LocalMac, (Mac{{0x0A, 0xA7, 0x3C, 0x00, 0x00, 0x01}}));
  EXPECT_EQ(ctx.RemoteMac, (Mac{{0x02, 0x11, 0x11, 0x11, 0x11, 0x11}}));
  // The two failed reads gave one box each, the successful one none.
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1].text, "Invalid MAC Address");
}

TEST(MacByteStepTest, PlusAndMinus) {
  struct Case {
    const char* text;
    std::optional<std::string> plus;
    std::optional<std::string> minus;
  };
  // Steps wrap within one byte, FF to 00 and 00 to FF, and results are two uppercase digits. Text
  // that isn't plain hex gives nullopt.
  const Case cases[] = {
      {"00", "01", "FF"},
      {"FF", "00", "FE"},
      {"0a", "0B", "09"},
      {"7", "08", "06"},  // one digit is fine here; only a command's read checks length
      {"", std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt},
      {"G1", std::nullopt, std::nullopt},
      {"-1", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IncrementMacByte(c.text), c.plus);
    EXPECT_EQ(DecrementMacByte(c.text), c.minus);
  }
  EXPECT_EQ(InvalidIntegerMessage("G1"), "'0xG1' is not a valid integer value");
}

}  // namespace
}  // namespace quillex
