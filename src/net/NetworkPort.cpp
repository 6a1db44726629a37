/*
 * Passes each call straight to the platform layer; the adapter table is opened once and kept for
 * all later look-ups.
 */
#include "net/NetworkPort.h"

namespace quillex {

SystemNetworkPort::SystemNetworkPort() : table_(platform::OpenAdapterTable()) {}

platform::Result<std::vector<platform::CaptureDevice>> SystemNetworkPort::ListCaptureDevices() {
  return platform::ListCaptureDevices();
}

platform::AdapterLookup SystemNetworkPort::LookUpAdapter(const std::string& captureName) {
  return table_->Find(captureName);
}

}  // namespace quillex
