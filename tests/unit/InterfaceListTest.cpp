/*
 * Checks how the capture devices reported by the network port become the numbered items of a list
 * and the rows of ctx.Interfaces. FillInterfaceList asks the fake port, fills one row per device
 * and returns the items in the same order, so an item's position is also its row in the table. The
 * tests cover the text chosen for a device, an empty list, a failed listing, too many devices and
 * texts too long for a row.
 */
#include <gtest/gtest.h>

#include "net/InterfaceList.h"
#include "support/FakeNetworkPort.h"
#include "support/TestSupport.h"

namespace quillex {
namespace {

using platform::CaptureDevice;
using platform::DeviceKind;

class InterfaceListTest : public ::testing::Test {
 protected:
  // The context keeps only a pointer to the port, so the port has to live as long as the context
  // is used; as members of one fixture they do.
  InterfaceListTest() { ctx.network = &port; }

  test::RecordingUi ui;
  test::FakeNetworkPort port;
  AppContext ctx{ui, "/nowhere"};
};

// The kind is added only when the name has to stand in for the description. A description of
// nothing but blanks counts as none, and an unknown kind adds no brackets.
TEST(DeviceDisplayTextTest, DescriptionElseNameWithItsKind) {
  struct Case {
    const char* name;
    CaptureDevice device;
    std::string expected;
  };
  const Case cases[] = {
      {"description wins", {"\\Device\\NPF_{1}", "Intel(R) Ethernet", std::nullopt, DeviceKind::Ethernet},
       "Intel(R) Ethernet"},
      {"no description, wired", {"eth0", std::nullopt, std::nullopt, DeviceKind::Ethernet}, "eth0 (Ethernet adapter)"},
      {"blank description", {"wlan0", "  ", std::nullopt, DeviceKind::Wireless}, "wlan0 (wireless adapter)"},
      {"bridge", {"br0", std::nullopt, std::nullopt, DeviceKind::Bridge}, "br0 (network bridge)"},
      {"virtual", {"veth1", std::nullopt, std::nullopt, DeviceKind::Virtual}, "veth1 (virtual Ethernet)"},
      {"kind unknown", {"en1", std::nullopt, std::nullopt, DeviceKind::Unknown}, "en1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DeviceDisplayText(c.device), c.expected);
  }
}

TEST_F(InterfaceListTest, TwoDevicesGiveNumberedItemsAndMatchingRows) {
  port.AddDevice("\\Device\\NPF_{A}", "Adapter A", "192.168.1.10");
  port.AddDevice("\\Device\\NPF_{B}", "Adapter B");

  const auto items = FillInterfaceList(ctx);

  ASSERT_TRUE(items.has_value());
  EXPECT_EQ(*items, (std::vector<std::string>{"1: Adapter A", "2: Adapter B"}));
  EXPECT_EQ(ctx.Interfaces[0].Description, "Adapter A");
  EXPECT_EQ(ctx.Interfaces[0].DeviceName, "\\Device\\NPF_{A}");
  EXPECT_EQ(ctx.Interfaces[0].IpText, "192.168.1.10");
  EXPECT_EQ(ctx.Interfaces[1].DeviceName, "\\Device\\NPF_{B}");
  EXPECT_EQ(ctx.Interfaces[1].IpText, "");  // no address: listed all the same
  // The row after the last device stays empty, which is how an unused row can be told from a
  // filled one.
  EXPECT_EQ(ctx.Interfaces[2].DeviceName, "");
  EXPECT_TRUE(ui.messages.empty());
}

// No devices gives an engaged optional holding an empty vector; nullopt is kept for a failed
// listing, which also shows a box.
TEST_F(InterfaceListTest, EmptyListIsNotAnError) {
  const auto items = FillInterfaceList(ctx);
  ASSERT_TRUE(items.has_value());
  EXPECT_TRUE(items->empty());
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(InterfaceListTest, FailureShowsTheBoxAndLeavesTheTable) {
  // A marker value: it survives only if a failed listing returns before touching the rows.
  ctx.Interfaces[0].DeviceName = "kept";
  port.FailListing();

  EXPECT_FALSE(FillInterfaceList(ctx).has_value());

  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "pcap_findalldevs error: Can't get the NIC information");
  EXPECT_EQ(ui.messages[0].caption, "Error");
  EXPECT_EQ(ui.messages[0].icon, BoxIcon::Error);
  EXPECT_EQ(ctx.Interfaces[0].DeviceName, "kept");
}

// Twelve devices are more than the table takes. The items stop at the same row as the table, so no
// item can be picked that has no row behind it; row 0 holds "dev1" and shows "1: Device 1".
TEST_F(InterfaceListTest, DevicesPastTheTableAreLeftOut) {
  for (int i = 1; i <= 12; ++i) port.AddDevice("dev" + std::to_string(i), "Device " + std::to_string(i));

  const auto items = FillInterfaceList(ctx);

  ASSERT_EQ(items->size(), InterfaceRows);
  for (std::size_t row = 0; row < InterfaceRows; ++row) {
    EXPECT_EQ((*items)[row], std::to_string(row + 1) + ": Device " + std::to_string(row + 1));
    EXPECT_EQ(ctx.Interfaces[row].DeviceName, "dev" + std::to_string(row + 1));
  }
}

// Each row text keeps one character less than its buffer size, the place of a terminating zero.
// The address is cut too: of its 23 characters the first 19 remain, which drops the last ".123".
TEST_F(InterfaceListTest, RowsAreCutToTheirBuffers) {
  const std::string longText(1500, 'd');
  port.AddDevice(std::string(1500, 'n'), longText, "123.123.123.123.123.123");

  const auto items = FillInterfaceList(ctx);

  EXPECT_EQ(ctx.Interfaces[0].Description.size(), DescriptionBufferSize - 1);
  EXPECT_EQ(ctx.Interfaces[0].DeviceName.size(), DeviceNameBufferSize - 1);
  EXPECT_EQ(ctx.Interfaces[0].IpText, "123.123.123.123.123");
  EXPECT_EQ((*items)[0], "1: " + longText);  // the item shows the whole text
}

}  // namespace
}  // namespace quillex
