// Capture devices through libpcap, narrowed to the interfaces that can reach a target:
// on Linux the library also lists loopback, "any", netfilter queues, D-Bus, Bluetooth
// and USB monitors, none of which carries Ethernet frames to a device.
#include <netinet/in.h>
#include <pcap/pcap.h>
#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/capture_devices.h"
#include "platform/ipv4_text.h"
#include "platform/posix/linux_net.h"

namespace quillex::platform {

namespace {

std::optional<std::string> FirstIpv4(const pcap_addr_t* addresses) {
  for (const pcap_addr_t* entry = addresses; entry != nullptr; entry = entry->next) {
    if (entry->addr == nullptr || entry->addr->sa_family != AF_INET) continue;
    sockaddr_in address{};
    std::memcpy(&address, entry->addr, sizeof address);
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &address.sin_addr, bytes.size());
    return Ipv4Text(bytes);
  }
  return std::nullopt;
}

}  // namespace

Result<std::vector<CaptureDevice>> ListCaptureDevices() {
  pcap_if_t* head = nullptr;
  char errorText[PCAP_ERRBUF_SIZE] = {};
  if (::pcap_findalldevs(&head, errorText) == -1) {
    return PlatformFailure{FailureKind::SystemError, errorText};
  }
  std::vector<CaptureDevice> devices;
  for (const pcap_if_t* device = head; device != nullptr; device = device->next) {
    if (device->name == nullptr) continue;
    const linuxnet::LinkFacts facts = linuxnet::ReadLinkFacts("/sys/class/net", device->name);
    if (!linuxnet::CanReachTarget(facts)) continue;
    CaptureDevice entry;
    entry.name = device->name;
    if (device->description != nullptr && device->description[0] != '\0') entry.description = device->description;
    entry.ipv4 = FirstIpv4(device->addresses);
    entry.kind = facts.kind;
    devices.push_back(std::move(entry));
  }
  ::pcap_freealldevs(head);
  return devices;
}

}  // namespace quillex::platform
