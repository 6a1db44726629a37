// A network port whose capture devices and adapter table the test sets, and which
// records what it was asked.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/NetworkPort.h"

namespace quillex::test {

class FakeNetworkPort : public NetworkPort {
 public:
  platform::Result<std::vector<platform::CaptureDevice>> ListCaptureDevices() override {
    ++listings;
    return devices;
  }

  // The name is recorded before anything can fail, so lookedUp also holds look-ups that threw or
  // failed. A set lookUpThrows wins over tableFails, and tableFails wins over the adapters map. An
  // unknown name is a successful result holding an empty optional, not a failure.
  platform::AdapterLookup LookUpAdapter(const std::string& captureName) override {
    lookedUp.push_back(captureName);
    if (!lookUpThrows.empty()) throw std::runtime_error(lookUpThrows);
    if (tableFails) return platform::PlatformFailure{platform::FailureKind::SystemError, "unreadable"};
    const auto found = adapters.find(captureName);
    if (found == adapters.end()) return std::optional<platform::AdapterRecord>{};
    return std::optional<platform::AdapterRecord>{found->second};
  }

  // Needs devices to hold a list, so it can't follow FailListing. It leaves adapters alone: a
  // device without a SetAdapter call is listed, but its look-up finds no record. An empty ipv4
  // leaves the device's own unset.
  void AddDevice(const std::string& name, const std::string& description, const std::string& ipv4 = "") {
    platform::CaptureDevice device;
    device.name = name;
    device.description = description;
    if (!ipv4.empty()) device.ipv4 = ipv4;
    devices.value().push_back(device);
  }

  void SetAdapter(const std::string& name, bool dhcp, const std::string& ipText) {
    adapters[name] = platform::AdapterRecord{name, dhcp, ipText};
  }

  // Puts a failure in place of the whole result, so devices added earlier are gone.
  void FailListing() { devices = platform::PlatformFailure{platform::FailureKind::SystemError, "no devices"}; }

  platform::Result<std::vector<platform::CaptureDevice>> devices = std::vector<platform::CaptureDevice>{};
  std::map<std::string, platform::AdapterRecord> adapters;
  bool tableFails = false;
  std::string lookUpThrows;  // when set, a look-up throws this message (a fault we never foresaw)
  int listings = 0;
  std::vector<std::string> lookedUp;
};

}  // namespace quillex::test
