// The capture devices: the interfaces the packet-capture library can open, in the
// library's order. Only devices that can carry Ethernet frames to a target are listed;
// each backend decides what that means on its system (on Linux: an Ethernet link type,
// not loopback, not enslaved to a bridge or bond, able to resolve neighbours; devices
// that are down are kept).
//
// Implemented per OS: posix/ calls libpcap directly; win32/ loads wpcap.dll at run time
// and reports FailureKind::LibraryMissing when it is not installed. Called by the
// interface list only, once per list at start-up.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace quillex::platform {

// What the system says a device is, for a readable name where the library gives no
// description.
enum class DeviceKind { Unknown, Ethernet, Wireless, Bridge, Virtual };

struct CaptureDevice {
  // The name the capture library opens; on Windows "\Device\NPF_" + the adapter name,
  // on Linux the interface name. The adapter table is asked by this name.
  std::string name;
  std::optional<std::string> description;  // the library's own; absent when it has none
  std::optional<std::string> ipv4;         // the first IPv4 address, dotted
  DeviceKind kind = DeviceKind::Unknown;
};

// The devices, or why they could not be listed. An empty list is not a failure.
Result<std::vector<CaptureDevice>> ListCaptureDevices();

}  // namespace quillex::platform
