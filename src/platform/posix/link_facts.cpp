// Which capture devices can reach a target, from what /sys/class/net says of them.
#include <cstdlib>
#include <system_error>

#include "platform/posix/linux_net.h"
#include "platform/posix/linux_text.h"

namespace quillex::platform::linuxnet {

namespace fs = std::filesystem;

namespace {
constexpr int ArphrdEther = 1;
constexpr unsigned long IffLoopback = 0x8;
constexpr unsigned long IffNoArp = 0x80;
}  // namespace

LinkFacts ReadLinkFacts(const fs::path& sysClassNet, const std::string& name) {
  LinkFacts facts;
  // A name that is not a plain interface name never reaches the file system.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return facts;
  const fs::path dir = sysClassNet / name;
  std::error_code error;
  // Entries here are links to device folders, which is_directory follows. When none is found the
  // defaults stay, and CanReachTarget says no.
  if (!fs::is_directory(dir, error)) return facts;
  facts.exists = true;

  if (auto type = ReadSmallFile(dir / "type")) facts.type = std::atoi(type->c_str());
  if (auto flags = ReadSmallFile(dir / "flags")) {
    // Base 16 accepts the leading 0x: 0x49 has bit 0x8 set, so loopback is true, while bit 0x80 is
    // clear and noArp stays false.
    const unsigned long value = std::strtoul(flags->c_str(), nullptr, 16);
    facts.loopback = (value & IffLoopback) != 0;
    facts.noArp = (value & IffNoArp) != 0;
  }
  facts.enslaved = Exists(dir / "master");

  // The order matters: a physical wireless card has a device entry too, so testing that first
  // would call it Ethernet.
  if (Exists(dir / "wireless") || Exists(dir / "phy80211")) {
    facts.kind = DeviceKind::Wireless;
  } else if (Exists(dir / "bridge")) {
    facts.kind = DeviceKind::Bridge;
  } else if (Exists(dir / "device")) {
    facts.kind = DeviceKind::Ethernet;
  } else {
    facts.kind = DeviceKind::Virtual;
  }
  return facts;
}

// An unreadable type file leaves type at -1, so such an interface is refused.
bool CanReachTarget(const LinkFacts& facts) {
  return facts.exists && facts.type == ArphrdEther && !facts.loopback && !facts.noArp && !facts.enslaved;
}

}  // namespace quillex::platform::linuxnet
