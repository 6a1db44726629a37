// systemd-networkd's link state file and the .network files (and drop-ins) it names.
#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzSupport.h"
#include "platform/posix/linux_net.h"

using namespace quillex;
using namespace quillex::fuzz;
using namespace quillex::platform::linuxnet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string state = in.ConsumeRandomLengthString(512);
  const std::string network = in.ConsumeRandomLengthString(1024);
  const std::string dropIn = in.ConsumeRemainingBytesAsString();

  // Every file the state names reads as one of the fuzzed texts, never the real system.
  int reads = 0;
  const auto read = [&](const std::string& path) -> std::optional<std::string> {
    ++reads;
    if (path.ends_with(".conf")) return dropIn;
    return network;
  };
  const auto dhcp = NetworkdStateUsesDhcp(state, read);
  if (!dhcp) FUZZ_CHECK(reads == 0);
  if (dhcp) FUZZ_CHECK(reads >= 1);

  for (const std::string* text : {&network, &dropIn}) {
    const bool fromOff = NetworkFileEnablesDhcp4(*text, false);
    const bool fromOn = NetworkFileEnablesDhcp4(*text, true);
    // A file either decides or leaves the value as it was.
    FUZZ_CHECK(fromOff == fromOn || (!fromOff && fromOn));
    // A [Network] section at the end has the last word, whatever came before.
    FUZZ_CHECK(NetworkFileEnablesDhcp4(*text + "\n[Network]\nDHCP=yes\n", false));
    FUZZ_CHECK(!NetworkFileEnablesDhcp4(*text + "\n[Network]\nDHCP=no\n", true));
    FUZZ_CHECK(NetworkFileEnablesDhcp4(*text + "\n[Other]\nDHCP=yes\n", false) == fromOff);
  }
  return 0;
}
