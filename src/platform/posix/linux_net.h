// Linux pieces behind capture_devices.h and adapter_table.h, kept in a header of their
// own so tests can run them on fake /sys, /run, /etc and /proc trees. Nothing outside
// platform/ and its tests includes this.
//
// Whether an interface takes its address from DHCP is read without privileges, cheapest
// evidence first, stopping at the first positive:
//   1. its addresses (netlink): a routable IPv4 address without a permanent lifetime is
//      a lease - dhclient, dhcpcd, systemd-networkd and NetworkManager all add leases so;
//   2. systemd-networkd: the .network file named for the link says DHCP=;
//   3. NetworkManager: the device is managed and its connection's ipv4.method is "auto";
//   4. ifupdown: an "iface <name> inet dhcp" stanza;
//   5. a running dhclient, dhcpcd or udhcpc that names the interface.
// Steps 2 to 5 matter only while the interface holds no lease, and are cached where
// reading them costs more than a small file.
//
// One file per step: link_facts.cpp (which devices are listed), addresses.cpp (step 1),
// dhcp_networkd.cpp, dhcp_nm_state.cpp with nm_dbus.cpp, dhcp_ifupdown.cpp,
// dhcp_clients.cpp (steps 2 to 5) and dhcp_evidence.cpp (the ladder and its caches).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/capture_devices.h"

namespace quillex::platform::linuxnet {

// ----- capture devices -------------------------------------------------------------

// What /sys/class/net/<name> says about one interface.
struct LinkFacts {
  bool exists = false;
  int type = -1;          // ARPHRD_* link type; 1 is Ethernet
  bool loopback = false;  // IFF_LOOPBACK
  bool noArp = false;     // IFF_NOARP: cannot resolve neighbours (ifb and the like)
  bool enslaved = false;  // has a master: a bridge port or bond member
  DeviceKind kind = DeviceKind::Unknown;
};

LinkFacts ReadLinkFacts(const std::filesystem::path& sysClassNet, const std::string& name);

// True for interfaces that can carry Ethernet frames to a target.
bool CanReachTarget(const LinkFacts& facts);

// ----- step 1: addresses -----------------------------------------------------------

struct Ipv4Address {
  std::array<std::uint8_t, 4> bytes{};
  bool permanent = true;  // IFA_F_PERMANENT: no lifetime, so not a lease
};

struct AddressChoice {
  std::string ipText = "0.0.0.0";
  bool lease = false;  // the chosen address is a routable one with a lifetime
};

// The first address, routable ones before 169.254 ones, in the kernel's order.
AddressChoice ChooseAddress(const std::vector<Ipv4Address>& addresses);

// Where an address dump stands after one reply from the kernel.
enum class DumpProgress { More, Done, Failed };
struct DumpStep {
  DumpProgress progress = DumpProgress::More;
  int error = 0;  // the errno the kernel reported, when Failed
};

// Reads one netlink reply (`size` bytes as received) to the address dump with sequence
// number `sequence`: the IPv4 addresses of `ifindex` are appended to `addresses`;
// messages of other dumps and of other interfaces are skipped.
DumpStep ReadAddressReply(const void* reply, std::size_t size, std::uint32_t sequence, int ifindex,
                          std::vector<Ipv4Address>& addresses);

// ----- steps 2 to 5 ----------------------------------------------------------------

struct HostPaths {
  std::filesystem::path run{"/run"};
  std::filesystem::path etc{"/etc"};
  std::filesystem::path proc{"/proc"};
};

// systemd-networkd: true or false when it manages the link, nullopt when it does not.
std::optional<bool> NetworkdUsesDhcp(const HostPaths& paths, int ifindex);

// Whether a .network file's text turns on DHCP for IPv4 (given the value so far).
bool NetworkFileEnablesDhcp4(const std::string& text, bool before);

// A file's text by its path; nullopt when it cannot be read.
using TextFileReader = std::function<std::optional<std::string>(const std::string& path)>;

// What a networkd link state file's text says: the DHCP setting of the .network file it
// names, overridden by its drop-ins in order; nullopt when it names no .network file.
std::optional<bool> NetworkdStateUsesDhcp(const std::string& stateText, const TextFileReader& read);

struct NmDeviceState {
  bool managed = false;
  std::string connectionUuid;  // empty while no connection is applied
};

// NetworkManager's run-time state of a device; nullopt when it has written none.
std::optional<NmDeviceState> ReadNmDeviceState(const HostPaths& paths, int ifindex);

// The [device] section of such a state file.
NmDeviceState ParseNmDeviceState(const std::string& text);

// Asks NetworkManager for a connection's ipv4.method ("auto" is DHCP); nullopt when it
// cannot tell (no system bus, no such connection, not allowed).
using NmMethodQuery = std::function<std::optional<std::string>(const std::string& uuid)>;
std::optional<std::string> QueryNmIpv4Method(const std::string& uuid);

// ifupdown: the interfaces with an "inet dhcp" stanza, following source and
// source-directory lines.
std::set<std::string> IfupdownDhcpInterfaces(const std::filesystem::path& interfacesFile);

// A running DHCP client: its process id and the words of its command line (arguments,
// further split on blanks since some clients retitle themselves).
struct DhcpClientProcess {
  int pid = 0;
  std::vector<std::string> words;
};

// The dhclient, dhcpcd, udhcpc and "busybox udhcpc" processes in our network
// namespace (or whose namespace we may not read). Processes in `skip` are not read;
// every process id present is added to `listed` when given.
std::vector<DhcpClientProcess> ScanDhcpClients(const std::filesystem::path& proc, const std::set<int>& skip = {},
                                               std::set<int>* listed = nullptr);

// The same for one process id; nullopt once it has ended or become something else.
std::optional<DhcpClientProcess> ReadDhcpClient(const std::filesystem::path& proc, int pid);

// The words of a /proc command line: split at NUL bytes and at blanks, tabs and line
// feeds, empty words dropped.
std::vector<std::string> CommandLineWords(std::string_view cmdline);

bool ClientNamesInterface(const DhcpClientProcess& client, const std::string& name);

// The process the kernel created last, from <proc>/loadavg; nullopt when unreadable.
std::optional<long> LastCreatedProcess(const std::filesystem::path& proc);

// Steps 2 to 5 with their caches. One per adapter table.
class DhcpEvidence {
 public:
  using Clock = std::chrono::steady_clock;
  // How long a process scan and a parsed ifupdown configuration are trusted. A scan
  // reads only processes that appeared since the one before; every FullScanLifetime it
  // reads them all, to see a process that has since become a DHCP client by exec. That
  // is a rare case (a client exec'd in the moment between a scan and its own start, or
  // by a wrapper that execs it), and reading every process is the costliest thing the
  // status timer does, so it waits the longer.
  static constexpr std::chrono::milliseconds ScanLifetime{2000};
  static constexpr std::chrono::milliseconds FullScanLifetime{30000};
  // How long NetworkManager's answer about one connection is trusted.
  static constexpr std::chrono::milliseconds NmLifetime{30000};

  DhcpEvidence(HostPaths paths, NmMethodQuery nmQuery);

  bool UsesDhcp(int ifindex, const std::string& name, Clock::time_point now);

  // How many process scans ran (listings of the processes), for tests of the cache.
  int ScanCount() const { return scanCount_; }

 private:
  bool NetworkManagerSaysDhcp(int ifindex, Clock::time_point now);
  bool IfupdownSaysDhcp(const std::string& name, Clock::time_point now);
  bool ClientRunsFor(const std::string& name, Clock::time_point now);
  void Rescan(Clock::time_point now);

  HostPaths paths_;
  NmMethodQuery nmQuery_;

  struct NmAnswer {
    std::optional<std::string> method;
    Clock::time_point when;
  };
  std::map<std::string, NmAnswer> nmAnswers_;

  std::set<std::string> ifupdownDhcp_;
  std::optional<Clock::time_point> ifupdownRead_;

  std::vector<DhcpClientProcess> clients_;
  std::set<int> seenPids_;
  std::optional<Clock::time_point> scanned_;
  std::optional<Clock::time_point> fullyScanned_;
  std::optional<long> lastCreated_;  // the process created last, at the last scan
  int scanCount_ = 0;
};

}  // namespace quillex::platform::linuxnet
