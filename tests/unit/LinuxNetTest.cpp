// The Linux evidence readers on fake /sys, /run, /etc and /proc trees.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/posix/linux_net.h"
#include "support/TestSupport.h"

namespace quillex::platform::linuxnet {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;

// The link comes first and its target second, the reverse of create_symlink. The target need not
// exist: the device links below dangle, so what is read from them can only be their presence or
// their text. create_symlink throws when the link is already there.
void Link(const fs::path& link, const fs::path& target) {
  fs::create_directories(link.parent_path());
  fs::create_symlink(target, link);
}

// Type 1 is Ethernet, and in the flags bit 0x1 is up and 0x80 is NOARP. To be kept, an interface
// here needs type 1, no NOARP and no master of its own. Being down does not drop it: eth1 differs
// from eth0 in bit 0x1 and is still kept.
TEST(LinkFactsTest, OnlyInterfacesThatCarryEthernetToATargetAreKept) {
  TempDir sys;
  auto iface = [&](const std::string& name, const std::string& type, const std::string& flags) {
    WriteFile(sys.path() / name / "type", type + "\n");
    WriteFile(sys.path() / name / "flags", flags + "\n");
  };
  iface("eth0", "1", "0x1003");
  Link(sys.path() / "eth0" / "device", "../../devices/pci0000:00/0000:00:03.0");
  iface("eth1", "1", "0x1002");  // down: kept
  Link(sys.path() / "eth1" / "device", "../../devices/pci0000:00/0000:00:04.0");
  iface("lo", "772", "0x9");
  iface("ifb0", "1", "0x82");  // NOARP
  iface("veth0", "1", "0x1003");
  Link(sys.path() / "veth0" / "master", "../br0");  // a bridge port
  iface("br0", "1", "0x1003");
  // An empty bridge folder is enough to make the kind Bridge. The bridge itself is kept while its
  // port veth0 is dropped, so one network is not offered twice.
  fs::create_directories(sys.path() / "br0" / "bridge");
  iface("wlan0", "1", "0x1003");
  Link(sys.path() / "wlan0" / "phy80211", "../../ieee80211/phy0");
  // Same type and flags as eth0 but no device link, which makes the kind Virtual. Unlike veth0 it
  // has no master, so it is kept: the kind alone does not decide.
  iface("veth1", "1", "0x1003");
  iface("ppp0", "512", "0x10d1");

  struct Case {
    const char* name;
    bool kept;
    DeviceKind kind;
  };
  // The last three names have no type or flags file, so their kind is Unknown and they are
  // dropped. The name ".." is special because it does lead to a real folder, the parent of the
  // fake tree.
  const Case cases[] = {
      {"eth0", true, DeviceKind::Ethernet},   {"eth1", true, DeviceKind::Ethernet},
      {"lo", false, DeviceKind::Virtual},     {"ifb0", false, DeviceKind::Virtual},
      {"veth0", false, DeviceKind::Virtual},  {"br0", true, DeviceKind::Bridge},
      {"wlan0", true, DeviceKind::Wireless},  {"veth1", true, DeviceKind::Virtual},
      {"ppp0", false, DeviceKind::Virtual},   {"any", false, DeviceKind::Unknown},
      {"..", false, DeviceKind::Unknown},     {"nflog", false, DeviceKind::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LinkFacts facts = ReadLinkFacts(sys.path(), c.name);
    EXPECT_EQ(CanReachTarget(facts), c.kept);
    EXPECT_EQ(facts.kind, c.kind);
  }
}

// The boolean in each address says whether it is permanent; one with a lifetime counts as leased.
// The first address outside 169.254 wins, whatever its lifetime, and a link-local one is taken
// only when there is nothing else.
TEST(ChooseAddressTest, RoutableBeforeLinkLocalAndLeaseByLifetime) {
  struct Case {
    const char* name;
    std::vector<Ipv4Address> addresses;
    std::string ipText;
    bool lease;
  };
  const Case cases[] = {
      {"none", {}, "0.0.0.0", false},
      {"permanent", {{{192, 0, 2, 2}, true}}, "192.0.2.2", false},
      {"with lifetime", {{{198, 18, 0, 50}, false}}, "198.18.0.50", true},
      {"first routable wins", {{{10, 0, 0, 1}, true}, {{10, 0, 0, 2}, false}}, "10.0.0.1", false},
      {"link-local skipped", {{{169, 254, 7, 7}, true}, {{10, 1, 1, 1}, false}}, "10.1.1.1", true},
      {"link-local alone is no lease", {{{169, 254, 7, 7}, false}}, "169.254.7.7", false},
      {"high bytes", {{{255, 254, 253, 252}, true}}, "255.254.253.252", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AddressChoice choice = ChooseAddress(c.addresses);
    EXPECT_EQ(choice.ipText, c.ipText);
    EXPECT_EQ(choice.lease, c.lease);
  }
}

// Netlink messages built by hand: header, then the body, as the kernel lays them out.
std::vector<std::uint8_t> Message(std::uint16_t type, std::uint32_t sequence, const std::vector<std::uint8_t>& body,
                                  std::uint32_t length = 0) {
  // The netlink header is 16 bytes: length at 0, type at 4, flags at 6, sequence at 8, port at 12.
  // Flags and port stay zero. The numbers are copied in the host's own byte order, as netlink uses
  // it.
  std::vector<std::uint8_t> bytes(16);
  // The length counts the header as well as the body: an AddressBody of 24 bytes gives 40. Padding
  // is never counted or added, so a body that is not a multiple of four must come last in a reply.
  const std::uint32_t total = length != 0 ? length : static_cast<std::uint32_t>(16 + body.size());
  std::memcpy(&bytes[0], &total, 4);
  std::memcpy(&bytes[4], &type, 2);
  std::memcpy(&bytes[8], &sequence, 4);
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

// The body is the 8-byte fixed part with the interface index at offset 4, then two attributes.
// Each attribute's length of 8 covers its own 4-byte header and 4 bytes of value. The flags byte
// in the fixed part stays zero, so a permanent address (0x80) can be recognised only through
// IFA_FLAGS.
std::vector<std::uint8_t> AddressBody(int ifindex, std::array<std::uint8_t, 4> ip, std::uint32_t flags) {
  std::vector<std::uint8_t> body = {2, 24, 0, 0, 0, 0, 0, 0};  // AF_INET, /24
  std::memcpy(&body[4], &ifindex, 4);
  const std::uint8_t local[] = {8, 0, 2, 0};  // IFA_LOCAL, 4 bytes
  body.insert(body.end(), local, local + 4);
  body.insert(body.end(), ip.begin(), ip.end());
  const std::uint8_t flagHeader[] = {8, 0, 8, 0};  // IFA_FLAGS
  body.insert(body.end(), flagHeader, flagHeader + 4);
  const auto* flagBytes = reinterpret_cast<const std::uint8_t*>(&flags);
  body.insert(body.end(), flagBytes, flagBytes + 4);
  return body;
}

// A netlink error body is a 4-byte code followed by the 16-byte header of the request it answers,
// hence 20 bytes; that header stays zero here. The kernel sends errors as negative errno values
// and an acknowledgement as 0.
std::vector<std::uint8_t> ErrorBody(std::int32_t code) {
  std::vector<std::uint8_t> body(20);
  std::memcpy(body.data(), &code, 4);
  return body;
}

TEST(AddressReplyTest, AddressesOfTheLinkUntilTheDumpEndsAndNothingPastAMessage) {
  constexpr std::uint16_t Done = 3, Error = 2, NewAddress = 20;
  // Messages are put end to end without padding, which is right only because the joined bodies are
  // 24 or 20 bytes long, both multiples of four.
  auto join = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> reply;
    DumpProgress progress;
    int error;
    std::size_t addresses;
  };
  // Progress stays More until a done or error message of the asked dump arrives. Code -13 comes
  // back as errno 13. A positive code is no errno, and INT32_MIN cannot be negated in 32 bits, so
  // both become EPROTO. The last case is 18 bytes long: rounding its length up to 20 to find the
  // next message would step past the end of the buffer.
  const Case cases[] = {
      {"two addresses, then done",
       join({Message(NewAddress, 1, AddressBody(2, {192, 0, 2, 2}, 0)),
             Message(NewAddress, 1, AddressBody(2, {10, 0, 0, 1}, 0x80)), Message(Done, 1, ErrorBody(0))}),
       DumpProgress::Done, 0, 2},
      {"other link and other dump skipped",
       join({Message(NewAddress, 7, AddressBody(2, {1, 2, 3, 4}, 0)),
             Message(NewAddress, 1, AddressBody(3, {5, 6, 7, 8}, 0))}),
       DumpProgress::More, 0, 0},
      {"kernel error", Message(Error, 1, ErrorBody(-13)), DumpProgress::Failed, 13, 0},
      {"acknowledgement", Message(Error, 1, ErrorBody(0)), DumpProgress::Done, 0, 0},
      {"error number that is no errno", Message(Error, 1, ErrorBody(5)), DumpProgress::Failed, EPROTO, 0},
      {"lowest error number", Message(Error, 1, ErrorBody(INT32_MIN)), DumpProgress::Failed, EPROTO, 0},
      {"error message without its number", Message(Error, 1, {}), DumpProgress::Failed, EPROTO, 0},
      {"address message without its fixed part", Message(NewAddress, 1, {2, 24, 0, 0}), DumpProgress::More, 0, 0},
      {"last length not a multiple of four", Message(0x241, 1, std::vector<std::uint8_t>(2)), DumpProgress::More, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A buffer of exactly the reply's size, so reading past it shows under the sanitizers.
    const auto buffer = std::make_unique<char[]>(c.reply.size());
    std::memcpy(buffer.get(), c.reply.data(), c.reply.size());
    std::vector<Ipv4Address> addresses;
    // The dump asked for has sequence 1 and the link has index 2. That is why the message with
    // sequence 7 and the address on link 3 in the table add nothing.
    const DumpStep step = ReadAddressReply(buffer.get(), c.reply.size(), 1, 2, addresses);
    EXPECT_EQ(step.progress, c.progress);
    EXPECT_EQ(step.error, c.error);
    EXPECT_EQ(addresses.size(), c.addresses);
  }
}

TEST(NetworkdTest, TheNetworkFileNamedForTheLinkDecides) {
  struct Case {
    const char* name;
    const char* text;
    bool dhcp;
  };
  // Only DHCP lines inside [Network] count, the last of them wins, and a value that covers IPv6
  // alone is a no, because the question is about IPv4.
  const Case cases[] = {
      {"yes", "[Match]\nName=eth0\n\n[Network]\nDHCP=yes\n", true},
      {"ipv4", "[Network]\nDHCP=ipv4\n", true},
      {"ipv6 only", "[Network]\nDHCP=ipv6\n", false},
      {"no", "[Network]\nDHCP=no\nAddress=10.0.0.2/24\n", false},
      {"last one wins", "[Network]\nDHCP=yes\nDHCP=no\n", false},
      {"other section", "[DHCPv4]\nDHCP=yes\n", false},
      {"comment", "[Network]\n#DHCP=yes\n", false},
      {"blanks around", "[Network]\n  DHCP = true  \n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NetworkFileEnablesDhcp4(c.text, false), c.dhcp);
  }

  TempDir root;
  HostPaths paths{root.path() / "run", root.path() / "etc", root.path() / "proc"};
  EXPECT_EQ(NetworkdUsesDhcp(paths, 2), std::nullopt);  // networkd not running
  const fs::path file = root.path() / "etc/systemd/network/20-wired.network";
  const fs::path dropIn = root.path() / "etc/systemd/network/20-wired.network.d/static.conf";
  WriteFile(file, "[Network]\nDHCP=yes\n");
  // The drop-in is on disk from here on, yet the first answer for link 2 below is still yes: a
  // drop-in counts only once the link's state file names it.
  WriteFile(dropIn, "[Network]\nDHCP=no\n");
  WriteFile(root.path() / "run/systemd/netif/links/3", "ADMIN_STATE=unmanaged\n");
  // No value means networkd has no say about this link, which is different from false, where it
  // manages the link with a fixed address.
  EXPECT_EQ(NetworkdUsesDhcp(paths, 3), std::nullopt);
  WriteFile(root.path() / "run/systemd/netif/links/2", "ADMIN_STATE=configured\nNETWORK_FILE=" + file.string() + "\n");
  EXPECT_EQ(NetworkdUsesDhcp(paths, 2), true);
  // The drop-in is applied after the main file, so its DHCP=no overrides the earlier yes. Its path
  // stands in quotes, which must be stripped before the file can be opened.
  WriteFile(root.path() / "run/systemd/netif/links/2",
            "NETWORK_FILE=" + file.string() + "\nNETWORK_FILE_DROP_INS=\"" + dropIn.string() + "\"\n");
  EXPECT_EQ(NetworkdUsesDhcp(paths, 2), false);
}

TEST(NetworkManagerTest, DeviceStateFile) {
  TempDir root;
  HostPaths paths{root.path() / "run", root.path() / "etc", root.path() / "proc"};
  // A missing state file gives no value at all, while an unmanaged device below gives a state with
  // managed false and an empty connection id. Callers can tell the two apart.
  EXPECT_EQ(ReadNmDeviceState(paths, 2), std::nullopt);
  WriteFile(root.path() / "run/NetworkManager/devices/2",
            "[device]\nmanaged=true\nperm-hw-addr-fake=false\nconnection-uuid=1c1e-77\n");
  WriteFile(root.path() / "run/NetworkManager/devices/3", "[device]\nmanaged=false\n");
  const auto managed = ReadNmDeviceState(paths, 2);
  ASSERT_TRUE(managed.has_value());
  EXPECT_TRUE(managed->managed);
  EXPECT_EQ(managed->connectionUuid, "1c1e-77");
  const auto unmanaged = ReadNmDeviceState(paths, 3);
  ASSERT_TRUE(unmanaged.has_value());
  EXPECT_FALSE(unmanaged->managed);
  EXPECT_EQ(unmanaged->connectionUuid, "");
}

TEST(IfupdownTest, DhcpStanzasFollowingSourceLines) {
  TempDir etc;
  const fs::path network = etc.path() / "network";
  // The stanza for eth1 is split by a backslash and must be joined before it is read; its later
  // inet6 stanza does not undo the dhcp one. Relative names in source lines are looked up from the
  // folder of this file, not from the working directory.
  WriteFile(network / "interfaces",
            "# the main file\n"
            "auto lo\niface lo inet loopback\n"
            "iface eth0 inet static\n    address 10.0.0.2/24\n"
            "iface eth1 \\\n  inet dhcp\n"
            "#iface eth9 inet dhcp\n"
            "iface eth1 inet6 auto\n"
            "source interfaces.d/*.cfg\n"
            "source-directory more\n"
            "source interfaces\n");  // a loop is read once
  WriteFile(network / "interfaces.d" / "usb.cfg", "allow-hotplug usb0\niface usb0 inet dhcp\n");
  // This file holds a valid dhcp stanza, so skipped0 would show up in the result if the *.cfg
  // pattern were not applied.
  WriteFile(network / "interfaces.d" / "skip.txt", "iface skipped0 inet dhcp\n");
  WriteFile(network / "more" / "wifi", "iface wlan0 inet dhcp\n");
  WriteFile(network / "more" / "wifi.bak", "iface bak0 inet dhcp\n");  // not a run-parts name

  EXPECT_EQ(IfupdownDhcpInterfaces(network / "interfaces"), (std::set<std::string>{"eth1", "usb0", "wlan0"}));
  EXPECT_TRUE(IfupdownDhcpInterfaces(etc.path() / "missing").empty());
}

// What a source line names may be anything: a device that never ends, a FIFO nobody
// writes, a folder or a file far larger than any interfaces file is passed over at once.
TEST(IfupdownTest, SourcedDevicesFifosFoldersAndHugeFilesArePassedOver) {
  TempDir etc;
  const fs::path network = etc.path() / "network";
  WriteFile(network / "interfaces",
            "source /dev/zero\nsource fifo\nsource folder\nsource huge\nsource extra\niface eth0 inet dhcp\n");
  // mkfifo makes no parent folders, so it has to follow the WriteFile that brought the network
  // folder into being. Opening a FIFO for plain reading blocks until a writer comes, so a reader
  // that did not pass it over would hang the test.
  ASSERT_EQ(::mkfifo((network / "fifo").c_str(), 0600), 0) << std::strerror(errno);
  fs::create_directories(network / "folder");
  // The stanza stands at the very start, so reading even the first part of the file would put
  // huge0 in the result. The file must be skipped whole.
  WriteFile(network / "huge", "iface huge0 inet dhcp\n" + std::string(2 * 1024 * 1024, '#'));
  WriteFile(network / "extra", "iface eth1 inet dhcp\n");

  EXPECT_EQ(IfupdownDhcpInterfaces(network / "interfaces"), (std::set<std::string>{"eth0", "eth1"}));
}

// A fake /proc: one folder per process with comm, cmdline and a network namespace link.
class FakeProc {
 public:
  // The link under self is the scanner's own network namespace, against which the other processes
  // are compared. Its target is a label and not a path, so it can be read but not followed.
  FakeProc() { Link(root.path() / "self" / "ns" / "net", "net:[4026531840]"); }

  // Each argument ends in a NUL, as in a real cmdline, so no arguments gives an empty file. An
  // empty ns leaves the namespace link out, which stands for one that cannot be read.
  void Add(int pid, const std::string& comm, const std::vector<std::string>& args,
           const std::string& ns = "net:[4026531840]") {
    const fs::path dir = root.path() / std::to_string(pid);
    std::string cmdline;
    for (const auto& arg : args) cmdline += arg + '\0';
    WriteFile(dir / "comm", comm + "\n");
    WriteFile(dir / "cmdline", cmdline);
    // Calling Add again with the same pid replaces the process, as an exec does. The old link has
    // to go first because Link throws on an existing one; removing a link that is not there does
    // no harm.
    fs::remove(dir / "ns" / "net");
    if (!ns.empty()) Link(dir / "ns" / "net", ns);
  }
  void End(int pid) { fs::remove_all(root.path() / std::to_string(pid)); }

  TempDir root;
};

TEST(DhcpClientScanTest, FindsClientsThatNameTheInterface) {
  FakeProc proc;
  proc.Add(101, "dhclient", {"/sbin/dhclient", "-4", "-v", "-pf", "/run/dhclient.eth0.pid", "eth0"});
  proc.Add(102, "dhcpcd", {"dhcpcd: eth1 [ip4]"});  // retitled: one argument with blanks
  proc.Add(103, "busybox", {"busybox", "udhcpc", "-i", "usb0"});
  proc.Add(104, "udhcpc", {"udhcpc", "-iwlan0"});
  proc.Add(105, "udhcpc", {"udhcpc", "--interface=wlan1"});
  proc.Add(106, "dhclient", {});                                       // a zombie: no command line
  proc.Add(107, "bash", {"bash", "-c", "dhclient eth5"});              // not a client itself
  proc.Add(108, "dhclient", {"dhclient", "eth6"}, "net:[4026532999]");  // another namespace
  proc.Add(109, "dhclient", {"dhclient", "eth7"}, "");                  // namespace unreadable: counted
  proc.Add(110, "busybox", {"busybox", "sh"});

  const auto clients = ScanDhcpClients(proc.root.path());
  std::set<int> pids;
  for (const auto& client : clients) pids.insert(client.pid);
  // Dropped are the zombie, the shell that only mentions dhclient, the client in another namespace
  // and the busybox running sh. Busybox counts only when the applet it runs is a DHCP client.
  EXPECT_EQ(pids, (std::set<int>{101, 102, 103, 104, 105, 109}));

  struct Case {
    int pid;
    const char* name;
    bool names;
  };
  // A name has to match a whole argument, a whole word of a retitled one, or the value attached to
  // an interface option: "eth" does not match eth0, nor "wlan" wlan1. Options are not told apart
  // from names, so "-pf" matches as well.
  const Case cases[] = {
      {101, "eth0", true},  {101, "eth", false},  {101, "-pf", true},  {102, "eth1", true}, {103, "usb0", true},
      {104, "wlan0", true}, {105, "wlan1", true}, {105, "wlan", false}, {109, "eth7", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pid) + " " + c.name);
    const auto client = ReadDhcpClient(proc.root.path(), c.pid);
    ASSERT_TRUE(client.has_value());
    EXPECT_EQ(ClientNamesInterface(*client, c.name), c.names);
  }
}

class DhcpEvidenceTest : public ::testing::Test {
 protected:
  using Clock = DhcpEvidence::Clock;

  DhcpEvidenceTest()
      : paths{root.path() / "run", root.path() / "etc", proc.root.path()},
        evidence(paths, [this](const std::string& uuid) {
          // Every query is counted, even for an unknown connection, so nmQueries shows what the
          // cache let through. An unknown one is answered with no value rather than an empty
          // method.
          ++nmQueries;
          return nmMethods.count(uuid) != 0 ? std::optional<std::string>(nmMethods[uuid]) : std::nullopt;
        }) {}

  // Order matters here: members are initialised in this order, paths is built from root and proc,
  // and evidence is built from paths. The query callback also uses nmMethods and nmQueries through
  // this.
  TempDir root;
  FakeProc proc;
  HostPaths paths;
  std::map<std::string, std::string> nmMethods;
  int nmQueries = 0;
  DhcpEvidence evidence;
  Clock::time_point t0 = Clock::now();
};

TEST_F(DhcpEvidenceTest, NoEvidenceMeansFixed) { EXPECT_FALSE(evidence.UsesDhcp(2, "eth0", t0)); }

// Each interface has evidence from one source only, so a yes can come from nowhere else. eth2
// shows that a managed connection with a manual method is a no.
TEST_F(DhcpEvidenceTest, EachManagerIsHeard) {
  const fs::path file = root.path() / "etc/systemd/network/eth0.network";
  WriteFile(file, "[Network]\nDHCP=yes\n");
  WriteFile(paths.run / "systemd/netif/links/2", "NETWORK_FILE=" + file.string() + "\n");
  WriteFile(paths.run / "NetworkManager/devices/3", "[device]\nmanaged=true\nconnection-uuid=u-auto\n");
  WriteFile(paths.run / "NetworkManager/devices/4", "[device]\nmanaged=true\nconnection-uuid=u-manual\n");
  nmMethods = {{"u-auto", "auto"}, {"u-manual", "manual"}};
  WriteFile(paths.etc / "network/interfaces", "iface eth3 inet dhcp\n");
  proc.Add(300, "dhclient", {"dhclient", "eth4"});

  EXPECT_TRUE(evidence.UsesDhcp(2, "eth0", t0));   // systemd-networkd
  EXPECT_TRUE(evidence.UsesDhcp(3, "eth1", t0));   // NetworkManager, auto
  EXPECT_FALSE(evidence.UsesDhcp(4, "eth2", t0));  // NetworkManager, manual
  EXPECT_TRUE(evidence.UsesDhcp(5, "eth3", t0));   // ifupdown
  EXPECT_TRUE(evidence.UsesDhcp(6, "eth4", t0));   // a running client
}

TEST_F(DhcpEvidenceTest, NetworkManagerIsAskedOncePerConnectionForAWhile) {
  WriteFile(paths.run / "NetworkManager/devices/3", "[device]\nmanaged=true\nconnection-uuid=u1\n");
  nmMethods = {{"u1", "auto"}};
  // The ticks run from 0 to 2250 ms and share the answer fetched at t0.
  for (int tick = 0; tick < 10; ++tick) EXPECT_TRUE(evidence.UsesDhcp(3, "eth1", t0 + std::chrono::milliseconds(250 * tick)));
  EXPECT_EQ(nmQueries, 1);

  nmMethods["u1"] = "manual";  // the profile was edited
  // An answer is already stale at exactly NmLifetime. Its age counts from the query at t0 and not
  // from its last use, so constant polling cannot keep an old answer alive.
  EXPECT_FALSE(evidence.UsesDhcp(3, "eth1", t0 + DhcpEvidence::NmLifetime));
  EXPECT_EQ(nmQueries, 2);
}

TEST_F(DhcpEvidenceTest, ProcessScanIsCachedButAStoppedClientShowsAtOnce) {
  proc.Add(400, "dhclient", {"dhclient", "eth0"});
  EXPECT_TRUE(evidence.UsesDhcp(2, "eth0", t0));
  EXPECT_TRUE(evidence.UsesDhcp(2, "eth0", t0 + std::chrono::milliseconds(500)));
  EXPECT_EQ(evidence.ScanCount(), 1);

  proc.End(400);
  // The list of clients is still the cached one, but each use checks that the process is still
  // there. This is how a stopped client drops out without a new scan.
  EXPECT_FALSE(evidence.UsesDhcp(2, "eth0", t0 + std::chrono::milliseconds(750)));
  EXPECT_EQ(evidence.ScanCount(), 1);

  // A client started since the last scan is seen once the scan is renewed.
  proc.Add(401, "dhcpcd", {"dhcpcd", "-q", "eth0"});
  EXPECT_FALSE(evidence.UsesDhcp(2, "eth0", t0 + std::chrono::milliseconds(1000)));
  // There is no loadavg file in this test, so nothing can show that no process was created, and
  // the expired scan is simply renewed.
  EXPECT_TRUE(evidence.UsesDhcp(2, "eth0", t0 + DhcpEvidence::ScanLifetime));
  EXPECT_EQ(evidence.ScanCount(), 2);
}

TEST_F(DhcpEvidenceTest, NoProcessListingWhileNoProcessWasCreated) {
  // The last field of loadavg is the id of the process created last. While it stays at 400, an
  // expired scan need not list the processes again.
  WriteFile(proc.root.path() / "loadavg", "0.10 0.20 0.30 1/120 400\n");
  proc.Add(400, "dhclient", {"dhclient", "eth0"});
  EXPECT_TRUE(evidence.UsesDhcp(2, "eth0", t0));
  EXPECT_EQ(evidence.ScanCount(), 1);

  // The same process created last: the processes are not listed again, and an ended
  // client still shows at once.
  EXPECT_TRUE(evidence.UsesDhcp(2, "eth0", t0 + DhcpEvidence::ScanLifetime));
  EXPECT_EQ(evidence.ScanCount(), 1);
  proc.End(400);
  EXPECT_FALSE(evidence.UsesDhcp(2, "eth0", t0 + 2 * DhcpEvidence::ScanLifetime));
  EXPECT_EQ(evidence.ScanCount(), 1);

  // A new process: listed by the next scan.
  proc.Add(401, "dhcpcd", {"dhcpcd", "-q", "eth0"});
  WriteFile(proc.root.path() / "loadavg", "0.10 0.20 0.30 2/121 401\n");
  EXPECT_TRUE(evidence.UsesDhcp(2, "eth0", t0 + 3 * DhcpEvidence::ScanLifetime));
  EXPECT_EQ(evidence.ScanCount(), 2);

  // The full scan runs on its own schedule whatever the kernel says.
  EXPECT_TRUE(evidence.UsesDhcp(2, "eth0", t0 + DhcpEvidence::FullScanLifetime));
  EXPECT_EQ(evidence.ScanCount(), 3);
}

TEST(LastCreatedProcessTest, ReadsTheLastFieldOrNothing) {
  // The last field must be a complete number, with or without a line end after it. The last value
  // would fit a 64-bit long but is far too large for a process id, so it gives nothing.
  const std::vector<std::pair<std::string, std::optional<long>>> cases = {
      {"0.26 0.68 0.67 1/345 12345\n", 12345},
      {"0.26 0.68 0.67 1/345 7", 7},
      {"0.26 0.68 0.67 1/345 \n", std::nullopt},
      {"0.26 0.68 0.67 1/345 12x\n", std::nullopt},
      {"", std::nullopt},
      {"0.1 0.2 0.3 1/2 99999999999\n", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    TempDir dir;
    WriteFile(dir.path() / "loadavg", text);
    EXPECT_EQ(LastCreatedProcess(dir.path()), expected) << text;
  }
  TempDir none;
  EXPECT_EQ(LastCreatedProcess(none.path()), std::nullopt);
}

TEST_F(DhcpEvidenceTest, AProcessThatBecomesAClientIsSeenByTheNextFullScan) {
  // The process is judged by its comm, sh, and not by the dhclient its command line mentions.
  proc.Add(500, "sh", {"sh", "-c", "exec dhclient eth0"});
  EXPECT_FALSE(evidence.UsesDhcp(2, "eth0", t0));
  proc.Add(500, "dhclient", {"dhclient", "eth0"});  // same process id, after exec
  // The renewed scan keeps its verdict on ids it has already looked at, so 500 is still taken for
  // a shell. A new id would be found at this point; only the full scan looks at the old ones
  // again.
  EXPECT_FALSE(evidence.UsesDhcp(2, "eth0", t0 + DhcpEvidence::ScanLifetime));
  EXPECT_TRUE(evidence.UsesDhcp(2, "eth0", t0 + DhcpEvidence::FullScanLifetime));
}

}  // namespace
}  // namespace quillex::platform::linuxnet
