// The interface table on Linux: replies to the netlink address dump. The reply is
// copied to a buffer of exactly its size, so any read past a message shows.
#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cstring>
#include <memory>

#include "FuzzSupport.h"
#include "platform/posix/linux_net.h"

using namespace quillex;
using namespace quillex::fuzz;
using namespace quillex::platform::linuxnet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Exactly the reply's size; the allocation is aligned as the kernel's buffer would be.
  const auto buffer = std::make_unique<char[]>(size);
  std::memcpy(buffer.get(), data, size);

  std::vector<Ipv4Address> addresses;
  const DumpStep step = ReadAddressReply(buffer.get(), size, 1, 2, addresses);
  // An address needs a message header, the address header and a 4-byte attribute.
  FUZZ_CHECK(addresses.size() * (NLMSG_LENGTH(sizeof(ifaddrmsg)) + RTA_LENGTH(4)) <= size);
  if (step.progress == DumpProgress::Failed) FUZZ_CHECK(step.error > 0);
  if (step.progress != DumpProgress::Failed) FUZZ_CHECK(step.error == 0);

  const AddressChoice choice = ChooseAddress(addresses);
  FUZZ_CHECK(choice.ipText.size() >= 7 && choice.ipText.size() <= 15);
  FUZZ_CHECK(!choice.lease || !addresses.empty());
  return 0;
}
