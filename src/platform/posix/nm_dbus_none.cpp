// Built without libdbus: NetworkManager cannot be asked, so its waiting interfaces are
// recognised by the other evidence only.
#include "platform/posix/linux_net.h"

namespace quillex::platform::linuxnet {

std::optional<std::string> QueryNmIpv4Method(const std::string& uuid) {
  (void)uuid;
  return std::nullopt;
}

}  // namespace quillex::platform::linuxnet
