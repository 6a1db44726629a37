// The network port: how the interface list and the status look-up reach the capture
// library and the adapter table. The window owns one and hands it to AppContext;
// tests hand in fakes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/adapter_table.h"
#include "platform/capture_devices.h"

namespace quillex {

class NetworkPort {
 public:
  virtual ~NetworkPort() = default;

  // The capture devices in the library's order, or why they could not be listed.
  virtual platform::Result<std::vector<platform::CaptureDevice>> ListCaptureDevices() = 0;

  // The adapter a capture device stands for, no adapter, or a failure to read the table.
  virtual platform::AdapterLookup LookUpAdapter(const std::string& captureName) = 0;
};

// The system's capture library and adapter table.
class SystemNetworkPort : public NetworkPort {
 public:
  SystemNetworkPort();
  platform::Result<std::vector<platform::CaptureDevice>> ListCaptureDevices() override;
  platform::AdapterLookup LookUpAdapter(const std::string& captureName) override;

 private:
  std::unique_ptr<platform::AdapterTable> table_;
};

// A machine without interfaces: no capture devices, no adapters. For windows built
// without a network (tests of other parts of the window).
class NoNetworkPort : public NetworkPort {
 public:
  platform::Result<std::vector<platform::CaptureDevice>> ListCaptureDevices() override {
    return std::vector<platform::CaptureDevice>{};
  }
  platform::AdapterLookup LookUpAdapter(const std::string&) override { return std::optional<platform::AdapterRecord>{}; }
};

}  // namespace quillex
