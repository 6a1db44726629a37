/*
 * Checks what the status look-up of a selected interface yields: panel caption and colour,
 * readiness, the DHCP flag and the row's address text. ShowInterfaceStatus takes the device name
 * from the row, asks the fake port for that adapter and writes the flag and address back into ctx,
 * where ShowDhcpNotice picks up the flag. A look-up that finds nothing leaves that shared state
 * alone, so the notice depends on the calls made before it. The last test covers an adapter table
 * that cannot be read over several calls.
 */
#include <gtest/gtest.h>

#include "net/InterfaceStatus.h"
#include "support/FakeNetworkPort.h"
#include "support/TestSupport.h"

namespace quillex {
namespace {

class InterfaceStatusTest : public ::testing::Test {
 protected:
  InterfaceStatusTest() {
    ctx.network = &port;
    ctx.Interfaces[0] = {"Adapter A", "ethA", "10.9.9.9"};
    ctx.Interfaces[1] = {"Adapter B", "ethB", ""};
  }

  test::RecordingUi ui;
  test::FakeNetworkPort port;
  AppContext ctx{ui, "/nowhere"};
};

TEST_F(InterfaceStatusTest, AdapterFoundSetsCaptionColourReadinessAndFlag) {
  struct Case {
    const char* name;
    bool dhcp;
    std::string ip;
    bool flagBefore;
    std::string caption;
    PanelColour colour;
    bool ready;
    bool flagAfter;
    std::string ipText;
  };
  const Case cases[] = {
      {"DHCP with a lease", true, "192.168.0.10", true, " <dynamic IP>: 192.168.0.10", PanelColour::Aqua, true, false,
       "192.168.0.10"},
      {"DHCP waiting", true, "0.0.0.0", false, " <dynamic IP>:   ----  Not Ready", PanelColour::Red, false, true,
       "0.0.0.0"},
      {"fixed without address", false, "0.0.0.0", true, " <fixed IP>:   ----  Not Ready", PanelColour::Red, false,
       false, "0.0.0.0"},
      {"fixed with address", false, "172.16.5.4", true, " <fixed IP>: 172.16.5.4", PanelColour::Aqua, true, false,
       "172.16.5.4"},
      {"no text is no address", true, "", false, " <dynamic IP>:   ----  Not Ready", PanelColour::Red, false, true,
       "0.0.0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    port.SetAdapter("ethA", c.dhcp, c.ip);
    // Each row starts with the opposite of the flag it expects, so a look-up that left the flag
    // alone would fail.
    ctx.InterfaceUsesDhcp = c.flagBefore;

    const InterfaceStatus status = ShowInterfaceStatus(ctx, 0);

    ASSERT_TRUE(status.panel.has_value());
    EXPECT_EQ(status.panel->caption, c.caption);
    EXPECT_EQ(status.panel->colour, c.colour);
    EXPECT_EQ(status.ready, c.ready);
    EXPECT_EQ(ctx.InterfaceUsesDhcp, c.flagAfter);
    EXPECT_EQ(ShowDhcpNotice(ctx), c.flagAfter);
    EXPECT_EQ(ctx.Interfaces[0].IpText, c.ipText);
  }
  EXPECT_TRUE(ui.messages.empty());
}

// Only row 0 has a device name to ask for, so the port is asked once there and finds no record. An
// index of -1, an unfilled row and an index past the table all end before the port is reached.
TEST_F(InterfaceStatusTest, NothingToLookUpLeavesEverythingAsItWas) {
  struct Case {
    const char* name;
    int index;
    bool portAsked;
  };
  const Case cases[] = {
      {"no adapter record", 0, true},
      {"no selection", -1, false},
      {"row no device filled", 5, false},
      {"past the table", 10, false},
  };
  for (const Case& c : cases) {
    // Run with both values, because a single one could not tell "left alone" from "set to that
    // value".
    for (const bool flagBefore : {false, true}) {
      SCOPED_TRACE(c.name);
      port.lookedUp.clear();
      ctx.InterfaceUsesDhcp = flagBefore;

      const InterfaceStatus status = ShowInterfaceStatus(ctx, c.index);

      EXPECT_FALSE(status.ready);
      EXPECT_FALSE(status.panel.has_value());
      // The notice follows whatever look-up ran before.
      EXPECT_EQ(ShowDhcpNotice(ctx), flagBefore);
      EXPECT_EQ(ctx.Interfaces[0].IpText, "10.9.9.9");
      EXPECT_EQ(port.lookedUp.size(), c.portAsked ? 1u : 0u);
    }
  }
  EXPECT_TRUE(ui.messages.empty());
}

// The first look-up sets the flag, and the second finds no record for ethB and so does not clear
// it. The notice after the second call therefore still reports the first interface.
TEST_F(InterfaceStatusTest, TheDiagnosticNoticeFollowsTheUpgradeLookUpWhenItsOwnFindsNothing) {
  port.SetAdapter("ethA", true, "0.0.0.0");  // Upgrade tab: DHCP, waiting
  ShowInterfaceStatus(ctx, 0);
  ShowInterfaceStatus(ctx, 1);  // Diagnostic tab: no adapter record
  EXPECT_TRUE(ShowDhcpNotice(ctx));
}

TEST_F(InterfaceStatusTest, LastingTableFailureShowsItsBoxOnceUntilTheTableWasReadable) {
  port.SetAdapter("ethA", true, "192.168.0.10");
  ctx.InterfaceUsesDhcp = true;
  port.tableFails = true;

  // Repeated calls with the same failure must not stack up boxes: five calls, one message.
  for (int tick = 0; tick < 5; ++tick) {
    const InterfaceStatus status = ShowInterfaceStatus(ctx, 0);
    EXPECT_FALSE(status.ready);
    EXPECT_FALSE(status.panel.has_value());
  }
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Call to WINAPI GetAdaptersInfo failed.\n");
  EXPECT_EQ(ui.messages[0].caption, "Error");
  EXPECT_EQ(ui.messages[0].icon, BoxIcon::Error);
  EXPECT_TRUE(ctx.InterfaceUsesDhcp);
  EXPECT_EQ(ctx.Interfaces[0].IpText, "10.9.9.9");

  // Readable again (even for an interface without a record), then failing again.
  port.tableFails = false;
  // Reading the table is what allows the box again, not finding the adapter: ethB has no record
  // here. The two failures that follow then add one box, which makes two in all.
  EXPECT_FALSE(ShowInterfaceStatus(ctx, 1).ready);
  port.tableFails = true;
  ShowInterfaceStatus(ctx, 0);
  ShowInterfaceStatus(ctx, 0);
  EXPECT_EQ(ui.messages.size(), 2u);
}

}  // namespace
}  // namespace quillex
