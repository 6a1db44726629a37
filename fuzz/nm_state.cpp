// NetworkManager's run-time state file of a device.
#include <cctype>

#include "FuzzSupport.h"
#include "platform/posix/linux_net.h"

using namespace quillex;
using namespace quillex::fuzz;
using namespace quillex::platform::linuxnet;

// Parses arbitrary bytes as a device state and checks the uuid that comes out, then parses the
// same text twice more with a [device] section appended, to check that later keys override earlier
// ones.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(AsText(data, size));
  const NmDeviceState state = ParseNmDeviceState(text);
  const std::string& uuid = state.connectionUuid;
  if (!uuid.empty()) {
    FUZZ_CHECK(std::isspace(static_cast<unsigned char>(uuid.front())) == 0);
    FUZZ_CHECK(std::isspace(static_cast<unsigned char>(uuid.back())) == 0);
    FUZZ_CHECK(uuid.find('\n') == std::string::npos);
    FUZZ_CHECK(text.find(uuid) != std::string::npos);
  }
  // A [device] section at the end has the last word.
  const NmDeviceState last = ParseNmDeviceState(text + "\n[device]\nmanaged=true\nconnection-uuid=abc\n");
  FUZZ_CHECK(last.managed && last.connectionUuid == "abc");
  const NmDeviceState off = ParseNmDeviceState(text + "\n[device]\nmanaged=false\n");
  // The appended section names no connection-uuid, so the one from the first parse must survive
  // it.
  FUZZ_CHECK(!off.managed && off.connectionUuid == uuid);
  return 0;
}
