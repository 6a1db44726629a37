// Step 1 of the DHCP evidence, and the address the status shows: an interface's IPv4
// addresses from the kernel's netlink address dump.
#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/ipv4_text.h"
#include "platform/posix/linux_net.h"

namespace quillex::platform::linuxnet {

namespace {

void ReadAddress(const nlmsghdr* message, int ifindex, std::vector<Ipv4Address>& addresses) {
  const auto* info = static_cast<const ifaddrmsg*>(NLMSG_DATA(message));
  if (info->ifa_family != AF_INET || static_cast<int>(info->ifa_index) != ifindex) return;
  const unsigned char* local = nullptr;
  const unsigned char* peer = nullptr;
  std::uint32_t flags = info->ifa_flags;
  int length = static_cast<int>(IFA_PAYLOAD(message));
  for (const rtattr* attribute = IFA_RTA(info); RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
    const auto* data = static_cast<const unsigned char*>(RTA_DATA(attribute));
    const auto size = RTA_PAYLOAD(attribute);
    if (attribute->rta_type == IFA_LOCAL && size >= 4) local = data;
    if (attribute->rta_type == IFA_ADDRESS && size >= 4) peer = data;
    if (attribute->rta_type == IFA_FLAGS && size >= sizeof(std::uint32_t)) std::memcpy(&flags, data, sizeof flags);
  }
  // IFA_LOCAL is our own address; IFA_ADDRESS is the far end on point-to-point links.
  const unsigned char* own = local != nullptr ? local : peer;
  if (own == nullptr) return;
  Ipv4Address address;
  std::memcpy(address.bytes.data(), own, 4);
  address.permanent = (flags & IFA_F_PERMANENT) != 0;
  addresses.push_back(address);
}

}  // namespace

DumpStep ReadAddressReply(const void* reply, std::size_t size, std::uint32_t sequence, int ifindex,
                          std::vector<Ipv4Address>& addresses) {
  // Signed, as the NLMSG macros expect: a last message whose length is not a multiple of
  // four takes the count below zero and ends the walk, where an unsigned count would wrap
  // and let it run past the reply.
  int remaining = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
  for (auto* message = static_cast<const nlmsghdr*>(reply); NLMSG_OK(message, remaining);
       message = NLMSG_NEXT(message, remaining)) {
    if (message->nlmsg_seq != sequence) continue;  // left over from an abandoned dump
    if (message->nlmsg_type == NLMSG_DONE) return {DumpProgress::Done, 0};
    if (message->nlmsg_type == NLMSG_ERROR) {
      // A message too short for its error number, or a number that is no negative errno,
      // is a reply we cannot read: the look-up fails rather than reading past it.
      int code = -EPROTO;
      if (message->nlmsg_len >= NLMSG_LENGTH(sizeof code)) std::memcpy(&code, NLMSG_DATA(message), sizeof code);
      if (code == 0) return {DumpProgress::Done, 0};
      return {DumpProgress::Failed, code < 0 && code > -4096 ? -code : EPROTO};
    }
    // An address message shorter than its fixed part holds no address.
    if (message->nlmsg_type == RTM_NEWADDR && message->nlmsg_len >= NLMSG_LENGTH(sizeof(ifaddrmsg))) {
      ReadAddress(message, ifindex, addresses);
    }
  }
  return {DumpProgress::More, 0};
}

AddressChoice ChooseAddress(const std::vector<Ipv4Address>& addresses) {
  const Ipv4Address* chosen = nullptr;
  for (const Ipv4Address& address : addresses) {
    const bool linkLocal = address.bytes[0] == 169 && address.bytes[1] == 254;
    if (!linkLocal) {
      chosen = &address;
      break;
    }
    if (chosen == nullptr) chosen = &address;
  }
  AddressChoice choice;
  if (chosen == nullptr) return choice;
  const auto& b = chosen->bytes;
  choice.ipText = Ipv4Text(b);
  const bool linkLocal = b[0] == 169 && b[1] == 254;
  choice.lease = !linkLocal && !chosen->permanent;
  return choice;
}

}  // namespace quillex::platform::linuxnet
