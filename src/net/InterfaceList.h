// The interface list: the capture devices shown in both interface combo boxes, and the
// Interfaces table row behind each item (row N is item N).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "platform/capture_devices.h"

namespace quillex {

// The text a device is shown by: the library's description; where it has none (libpcap
// on Linux gives none for ordinary adapters), the interface name with what kind of
// interface it is, for example "eth0 (Ethernet adapter)".
std::string DeviceDisplayText(const platform::CaptureDevice& device);

// Lists the capture devices into ctx.Interfaces and returns the combo-box items,
// "1: <text>", "2: <text>", ... At most InterfaceRows devices are listed: the table has
// that many rows and an item must never stand for a row that does not exist; the
// library lists interfaces that are up before those that are down, so the ones left out
// are the least likely to be wanted.
//
// When the devices cannot be listed it shows "pcap_findalldevs error: Can't get the NIC
// information" and returns nullopt, leaving the table as it was. An empty list is not an
// error: it returns no items.
std::optional<std::vector<std::string>> FillInterfaceList(AppContext& ctx);

}  // namespace quillex
