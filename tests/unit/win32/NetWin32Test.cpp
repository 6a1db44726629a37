// The Windows network backend: the adapter table's two-call reading and its matching of
// capture names, the table Wine itself provides, and the capture library missing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/InterfaceList.h"
#include "platform/win32/adapter_table_win32.h"
#include "platform/win32/capture_library.h"
#include "support/FakeNetworkPort.h"
#include "support/TestSupport.h"

namespace quillex {
namespace {

using platform::AdapterLookup;
using platform::AdapterRecord;
using platform::FailureKind;

struct FakeAdapter {
  const char* name;
  UINT dhcp;
  const char* ip;
};

// What the stand-in for GetAdaptersInfo holds and what it was asked. A plain function
// pointer is what the backend takes, so the state lives here.
struct FakeTable {
  std::vector<FakeAdapter> adapters;
  // Indexed by call number, counting calls whose buffer was too small. Calls beyond the end of the
  // list succeed.
  std::vector<ULONG> results;   // what each call returns when the buffer is big enough
  std::vector<ULONG> sizesSeen;  // the size offered on each call
};
FakeTable fake;

// Follows the contract of the real call: a buffer that is too small gets the needed size written
// back and ERROR_BUFFER_OVERFLOW, without touching the records. Otherwise the scripted result for
// this call decides, and the records are filled in only on success.
ULONG WINAPI FakeGetAdaptersInfo(PIP_ADAPTER_INFO buffer, PULONG size) {
  fake.sizesSeen.push_back(*size);
  const ULONG needed = static_cast<ULONG>(fake.adapters.size() * sizeof(IP_ADAPTER_INFO));
  if (*size < needed) {
    *size = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  // This call's size is already in the list, hence the minus one. A call that overflowed has used
  // up its index too: with three adapters the retry looks at results[1], not results[0].
  const std::size_t call = fake.sizesSeen.size() - 1;
  const ULONG result = call < fake.results.size() ? fake.results[call] : ERROR_SUCCESS;
  if (result != ERROR_SUCCESS) return result;
  std::memset(buffer, 0, *size);
  for (std::size_t i = 0; i < fake.adapters.size(); ++i) {
    IP_ADAPTER_INFO& record = buffer[i];
    std::strcpy(record.AdapterName, fake.adapters[i].name);
    record.DhcpEnabled = fake.adapters[i].dhcp;
    std::strcpy(record.IpAddressList.IpAddress.String, fake.adapters[i].ip);
    // The records are linked inside the caller's own buffer, so the chain is valid only as long as
    // that buffer is.
    record.Next = i + 1 < fake.adapters.size() ? &buffer[i + 1] : nullptr;
  }
  return ERROR_SUCCESS;
}

class AdapterTableWin32Test : public ::testing::Test {
 protected:
  // The table is a global shared by the tests, so adapters and recorded sizes from the previous
  // one have to go first.
  void SetUp() override { fake = {}; }
  AdapterLookup Find(const std::string& captureName) {
    return platform::win32::FindAdapter(&FakeGetAdaptersInfo, captureName);
  }
};

// Checks the sizes offered as well as the outcome. With three adapters the 640 bytes of the first
// call are too few, and the second call must offer exactly the size written back. Where the first
// call does not overflow, 640 is offered again, and it is the second result that counts.
TEST_F(AdapterTableWin32Test, ReadsTwiceWithTheSizeTheSystemAsksFor) {
  struct Case {
    const char* name;
    std::size_t adapters;
    std::vector<ULONG> results;
    std::vector<ULONG> sizes;  // offered on the first and the second call
    bool ok;
  };
  const ULONG one = sizeof(IP_ADAPTER_INFO);
  const Case cases[] = {
      // A 64-bit record is larger than 640 bytes, so even one adapter needs the retry.
      {"three adapters", 3, {}, {640, 3 * one}, true},
      {"empty table still read twice", 0, {}, {640, 640}, true},
      {"first call fails otherwise, second decides", 0, {ERROR_INVALID_PARAMETER}, {640, 640}, true},
      {"second call fails", 0, {ERROR_SUCCESS, ERROR_NOT_SUPPORTED}, {640, 640}, false},
      {"no adapters at all is an empty table", 0, {ERROR_NO_DATA, ERROR_NO_DATA}, {640, 640}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole test, not for each row, so the sizes seen have to be cleared
    // here as well.
    fake = {};
    for (std::size_t i = 0; i < c.adapters; ++i) fake.adapters.push_back({"{X}", 0, "0.0.0.0"});
    fake.results = c.results;

    // The table holds only "{X}" adapters, so a successful read finds no match for "{Y}". That is
    // an empty value and not a failure, a difference the checks below keep apart.
    const AdapterLookup lookup = Find("\\Device\\NPF_{Y}");

    EXPECT_EQ(fake.sizesSeen, c.sizes);
    ASSERT_EQ(lookup.ok(), c.ok);
    if (lookup.ok()) {
      EXPECT_FALSE(lookup.value().has_value());
    } else {
      EXPECT_EQ(lookup.failure().kind, FailureKind::SystemError);
    }
  }
}

TEST_F(AdapterTableWin32Test, MatchesTheAdapterNameAfterTheCapturePrefix) {
  fake.adapters = {{"{A1}", 1, "0.0.0.0"}, {"{B2}", 0, "192.168.0.10"}, {"{C3}", 1, "10.0.0.7"}};
  struct Case {
    const char* captureName;
    std::optional<AdapterRecord> expected;
  };
  // The third row shows that text after the name does not spoil the match: "{C3} and more words"
  // still finds "{C3}". A name that matches nothing gives an empty value from a lookup that is
  // itself ok.
  const Case cases[] = {
      {"\\Device\\NPF_{B2}", AdapterRecord{"{B2}", false, "192.168.0.10"}},
      {"\\Device\\NPF_{A1}", AdapterRecord{"{A1}", true, "0.0.0.0"}},
      {"\\Device\\NPF_{C3} and more words", AdapterRecord{"{C3}", true, "10.0.0.7"}},
      {"\\Device\\NPF_{c3}", std::nullopt},  // names compare case-sensitively
      {"{B2}", std::nullopt},                // no prefix: stands for no adapter
      {"\\Device\\NPF_{D4}", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.captureName);
    const AdapterLookup lookup = Find(c.captureName);
    ASSERT_TRUE(lookup.ok());
    ASSERT_EQ(lookup.value().has_value(), c.expected.has_value());
    if (!c.expected) continue;
    EXPECT_EQ(lookup.value()->name, c.expected->name);
    EXPECT_EQ(lookup.value()->dhcpEnabled, c.expected->dhcpEnabled);
    EXPECT_EQ(lookup.value()->ipText, c.expected->ipText);
  }
}

TEST(SystemAdapterTableTest, FindsEveryAdapterOfTheSystemTableByItsCaptureName) {
  ULONG size = 0;
  std::vector<IP_ADAPTER_INFO> records(1);
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // GetAdaptersInfo reads size as the room offered and overwrites it with the room needed. The
  // first pass offers one record; if two are needed, the next offers 2 + 1 = 3. It loops because
  // the table can grow between two calls, and a vector of records keeps the buffer properly
  // aligned.
  while (result == ERROR_BUFFER_OVERFLOW) {
    records.resize(size / sizeof(IP_ADAPTER_INFO) + 1);
    size = static_cast<ULONG>(records.size() * sizeof(IP_ADAPTER_INFO));
    result = ::GetAdaptersInfo(records.data(), &size);
  }
  if (result == ERROR_NO_DATA) GTEST_SKIP() << "this machine has no network adapter";
  ASSERT_EQ(result, static_cast<ULONG>(ERROR_SUCCESS));

  const auto table = platform::OpenAdapterTable();
  for (const IP_ADAPTER_INFO* record = records.data(); record != nullptr; record = record->Next) {
    SCOPED_TRACE(record->AdapterName);
    // Puts the capture prefix in front of the system's own name, so the lookup has to strip it
    // again to get back to this record.
    const AdapterLookup lookup = table->Find(std::string("\\Device\\NPF_") + record->AdapterName);
    ASSERT_TRUE(lookup.ok()) << lookup.failure().detail;
    ASSERT_TRUE(lookup.value().has_value());
    EXPECT_EQ(lookup.value()->name, record->AdapterName);
    EXPECT_EQ(lookup.value()->dhcpEnabled, record->DhcpEnabled != 0);
    EXPECT_EQ(lookup.value()->ipText, record->IpAddressList.IpAddress.String);
  }
}

TEST(CaptureLibraryTest, MissingLibraryIsReportedAsTheNicInformationBox) {
  test::TempDir dir;
  test::RecordingUi ui;
  test::FakeNetworkPort port;
  AppContext ctx{ui, dir.path()};
  ctx.network = &port;

  // Neither path exists in the temporary folder, so the failure comes from the real loading code.
  // It is stored in the fake port, from which FillInterfaceList is to turn it into a message box.
  port.devices = platform::win32::ListCaptureDevicesFrom({dir.path() / "wpcap.dll", dir.path() / "Npcap" / "wpcap.dll"});
  ASSERT_FALSE(port.devices.ok());
  EXPECT_EQ(port.devices.failure().kind, FailureKind::LibraryMissing);

  EXPECT_EQ(FillInterfaceList(ctx), std::nullopt);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "pcap_findalldevs error: Can't get the NIC information");
  EXPECT_EQ(ui.messages[0].caption, "Error");
  EXPECT_EQ(ui.messages[0].icon, BoxIcon::Error);
}

TEST(CaptureLibraryTest, LibraryWithoutTheCaptureEntriesIsAFailure) {
  wchar_t system[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
  ASSERT_GT(length, 0u);
  // kernel32.dll is present on every Windows system and loads, but exports no capture functions.
  // That must be told apart from a library that is not there, which is reported as LibraryMissing.
  const auto listing =
      platform::win32::ListCaptureDevicesFrom({std::filesystem::path(system) / L"kernel32.dll"});
  ASSERT_FALSE(listing.ok());
  EXPECT_EQ(listing.failure().kind, FailureKind::SystemError);
}

TEST(CaptureLibraryTest, EveryListedDeviceStandsForAnAdapterOfTheTable) {
  // Where a capture library is installed (Wine brings one of its own), its device names
  // must lead to the system's adapters, and the first addresses must agree.
  const auto listing = platform::ListCaptureDevices();
  // Only a missing library skips the test. Any other failure to list the devices goes on to the
  // assertion below and fails it.
  if (!listing.ok() && listing.failure().kind == FailureKind::LibraryMissing) {
    GTEST_SKIP() << "no capture library on this machine";
  }
  ASSERT_TRUE(listing.ok()) << listing.failure().detail;
  if (listing.value().empty()) GTEST_SKIP() << "the capture library lists no device here";

  const auto table = platform::OpenAdapterTable();
  for (const platform::CaptureDevice& device : listing.value()) {
    SCOPED_TRACE(device.name);
    const AdapterLookup lookup = table->Find(device.name);
    ASSERT_TRUE(lookup.ok()) << lookup.failure().detail;
    ASSERT_TRUE(lookup.value().has_value());
    // A device may come without an IPv4 address. It must still lead to an adapter, but then there
    // is no address to compare.
    if (device.ipv4) {
      EXPECT_EQ(lookup.value()->ipText, *device.ipv4);
    }
  }
}

}  // namespace
}  // namespace quillex
