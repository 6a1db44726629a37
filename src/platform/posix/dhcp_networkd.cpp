// DHCP evidence from systemd-networkd: its run-time state names the .network file (and
// drop-ins) that configure a link; their [Network] DHCP= setting decides.
#include <set>
#include <sstream>

#include "platform/posix/linux_net.h"
#include "platform/posix/linux_text.h"

namespace quillex::platform::linuxnet {

namespace {

// Case is ignored. Values outside the list count as off, including "ipv6", which asks for no IPv4
// lease.
bool Dhcp4Value(const std::string& value) {
  static const std::set<std::string> on = {"yes", "y", "true", "t", "on", "1", "ipv4", "v4", "both"};
  return on.count(Lower(value)) != 0;
}

// The value of KEY=VALUE in a networkd state file, quotes removed.
std::optional<std::string> StateValue(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // The "=" is part of the comparison, so NETWORK_FILE does not match the NETWORK_FILE_DROP_INS
    // line.
    if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
    std::string value = Trim(line.substr(key.size() + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
  }
  return std::nullopt;
}

}  // namespace

// The result starts from before, the answer of the files read earlier, so a text without DHCP=
// under [Network] leaves it unchanged. Within a text the last assignment wins: "DHCP=yes" and then
// "DHCP=no" gives false.
bool NetworkFileEnablesDhcp4(const std::string& text, bool before) {
  bool dhcp = before;
  bool inNetwork = false;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';') continue;
    if (trimmed[0] == '[') {
      inNetwork = trimmed == "[Network]";
      continue;
    }
    if (!inNetwork) continue;
    const auto equals = trimmed.find('=');
    if (equals == std::string::npos || Trim(trimmed.substr(0, equals)) != "DHCP") continue;
    dhcp = Dhcp4Value(Trim(trimmed.substr(equals + 1)));
  }
  return dhcp;
}

// No value means the state names no .network file; false means it names one but nothing read
// turned DHCP on. Files that cannot be read are passed over. With DHCP=yes in the file and
// DHCP=ipv6 in a drop-in, the result is false.
std::optional<bool> NetworkdStateUsesDhcp(const std::string& stateText, const TextFileReader& read) {
  const auto networkFile = StateValue(stateText, "NETWORK_FILE");
  if (!networkFile || networkFile->empty()) return std::nullopt;
  bool dhcp = false;
  if (auto text = read(*networkFile)) dhcp = NetworkFileEnablesDhcp4(*text, dhcp);
  // Drop-ins come after the file and override it.
  if (auto dropIns = StateValue(stateText, "NETWORK_FILE_DROP_INS")) {
    for (const std::string& dropIn : Words(*dropIns)) {
      if (auto text = read(dropIn)) dhcp = NetworkFileEnablesDhcp4(*text, dhcp);
    }
  }
  return dhcp;
}

// The state file is named by interface index, not name. Without one there is no value, which
// DhcpEvidence::UsesDhcp treats like false before trying the next source.
std::optional<bool> NetworkdUsesDhcp(const HostPaths& paths, int ifindex) {
  const auto state = ReadSmallFile(paths.run / "systemd" / "netif" / "links" / std::to_string(ifindex));
  if (!state) return std::nullopt;
  return NetworkdStateUsesDhcp(*state, [](const std::string& path) { return ReadSmallFile(path.c_str()); });
}

}  // namespace quillex::platform::linuxnet
