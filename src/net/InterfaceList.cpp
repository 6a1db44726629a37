/*
 * Turns the capture devices into numbered combo-box items and fills the Interfaces row behind each
 * in the same pass. ShowInterfaceStatus later looks adapters up by the DeviceName stored here, so
 * the list has to be filled first. A failed listing returns before any row is touched.
 */
#include "net/InterfaceList.h"

#include "core/FixedText.h"
#include "net/NetworkPort.h"

namespace quillex {

namespace {

const char* KindText(platform::DeviceKind kind) {
  switch (kind) {
    case platform::DeviceKind::Ethernet: return "Ethernet adapter";
    case platform::DeviceKind::Wireless: return "wireless adapter";
    case platform::DeviceKind::Bridge: return "network bridge";
    case platform::DeviceKind::Virtual: return "virtual Ethernet";
    case platform::DeviceKind::Unknown: break;
  }
  // Unknown ends here; the null makes DeviceDisplayText show the bare name.
  return nullptr;
}

// Empty text counts as blank too.
bool Blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

std::string DeviceDisplayText(const platform::CaptureDevice& device) {
  if (device.description && !Blank(*device.description)) return *device.description;
  const char* kind = KindText(device.kind);
  return kind != nullptr ? device.name + " (" + kind + ")" : device.name;
}

std::optional<std::vector<std::string>> FillInterfaceList(AppContext& ctx) {
  auto listing = ctx.network->ListCaptureDevices();
  if (!listing.ok()) {
    ShowError(ctx.ui, "pcap_findalldevs error: Can't get the NIC information");
    return std::nullopt;
  }
  std::vector<std::string> items;
  const auto& devices = listing.value();
  for (std::size_t row = 0; row < devices.size() && row < InterfaceRows; ++row) {
    const platform::CaptureDevice& device = devices[row];
    const std::string text = DeviceDisplayText(device);
    InterfaceEntry& entry = ctx.Interfaces[row];
    entry.IpText = CutToBuffer(device.ipv4.value_or(""), IpTextBufferSize);
    entry.Description = CutToBuffer(text, DescriptionBufferSize);
    entry.DeviceName = CutToBuffer(device.name, DeviceNameBufferSize);
    // Row 0 becomes item "1: ...", one more than the index ShowInterfaceStatus takes. The item
    // keeps the whole text, while Description goes through CutToBuffer.
    items.push_back(std::to_string(row + 1) + ": " + text);
  }
  return items;
}

}  // namespace quillex
