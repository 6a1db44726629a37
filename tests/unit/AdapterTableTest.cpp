// The real Linux backends on this machine's own interfaces. The namespace test covers
// DHCP; this one needs no privileges.
#include <gtest/gtest.h>

#include "platform/adapter_table.h"
#include "platform/capture_devices.h"

namespace quillex::platform {
namespace {

TEST(LinuxAdapterTableTest, LoopbackAndMissingInterface) {
  auto table = OpenAdapterTable();
  for (int round = 0; round < 3; ++round) {  // the socket is reused
    const AdapterLookup loopback = table->Find("lo");
    ASSERT_TRUE(loopback.ok()) << loopback.failure().detail;
    ASSERT_TRUE(loopback.value().has_value());
    EXPECT_EQ(loopback.value()->name, "lo");
    EXPECT_EQ(loopback.value()->ipText, "127.0.0.1");
    EXPECT_FALSE(loopback.value()->dhcpEnabled);
  }
  // A missing interface is an answer, not a failure: the result is ok and its optional is empty.
  // That holds too for the empty name, for a Windows style name and for one longer than the 15
  // characters Linux allows.
  for (const char* missing : {"qx-none0", "", "\\Device\\NPF_{X}", "a-name-longer-than-ifnamsiz"}) {
    const AdapterLookup none = table->Find(missing);
    ASSERT_TRUE(none.ok()) << missing;
    EXPECT_FALSE(none.value().has_value()) << missing;
  }
}

TEST(LinuxCaptureDevicesTest, OnlyEthernetCapableDevicesAreListed) {
  const auto devices = ListCaptureDevices();
  // A failed listing leaves nothing to check the filter on, so the test is skipped, not failed.
  if (!devices.ok()) GTEST_SKIP() << "the capture library lists nothing here: " << devices.failure().detail;
  for (const CaptureDevice& device : devices.value()) {
    SCOPED_TRACE(device.name);
    EXPECT_NE(device.name, "lo");
    EXPECT_NE(device.name, "any");
    EXPECT_NE(device.kind, DeviceKind::Unknown);
  }
}

}  // namespace
}  // namespace quillex::platform
