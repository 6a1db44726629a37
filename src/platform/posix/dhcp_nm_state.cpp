// DHCP evidence from NetworkManager, first half: the run-time state file of a device says
// whether it is managed and which connection is applied. The connection's method is
// asked over D-Bus (nm_dbus.cpp).
#include <sstream>

#include "platform/posix/linux_net.h"
#include "platform/posix/linux_text.h"

namespace quillex::platform::linuxnet {

NmDeviceState ParseNmDeviceState(const std::string& text) {
  NmDeviceState state;
  bool inDevice = false;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    if (trimmed[0] == '[') {
      inDevice = trimmed == "[device]";
      continue;
    }
    if (!inDevice) continue;
    const auto equals = trimmed.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = Trim(trimmed.substr(0, equals));
    const std::string value = Trim(trimmed.substr(equals + 1));
    if (key == "managed") state.managed = Lower(value) == "true" || value == "1";
    if (key == "connection-uuid") state.connectionUuid = value;
  }
  return state;
}

std::optional<NmDeviceState> ReadNmDeviceState(const HostPaths& paths, int ifindex) {
  const auto text = ReadSmallFile(paths.run / "NetworkManager" / "devices" / std::to_string(ifindex));
  if (!text) return std::nullopt;
  return ParseNmDeviceState(*text);
}

}  // namespace quillex::platform::linuxnet
