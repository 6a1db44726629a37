// The operating system's adapter table, asked for one capture device at a time: the
// adapter that device stands for, whether it takes its address from DHCP, and its first
// IPv4 address.
//
// The status look-up calls Find twice a second per tab, so a backend keeps whatever it
// can open once (sockets, caches) in its AdapterTable object and answers cheaply. The
// matching rule between capture name and adapter is the backend's: on Windows the
// capture name is "\Device\NPF_" + the adapter name (see AdapterNameFromNpfName); on
// Linux it is the interface name itself.
//
// Implemented per OS: posix/ (netlink plus the DHCP evidence of posix/linux_net.h),
// win32/ (GetAdaptersInfo). Owned by the network port; used on the GUI thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace quillex::platform {

struct AdapterRecord {
  std::string name;          // the adapter's name in the system's table
  bool dhcpEnabled = false;  // takes (or waits for) its address from DHCP
  std::string ipText = "0.0.0.0";  // first IPv4 address, dotted; "0.0.0.0" while none
};

// The adapter record, no record (nullopt: no adapter stands for that capture name), or
// a failure to read the table.
using AdapterLookup = Result<std::optional<AdapterRecord>>;

class AdapterTable {
 public:
  virtual ~AdapterTable() = default;
  virtual AdapterLookup Find(const std::string& captureName) = 0;
};

// The system's adapter table. Never null; a table that cannot be opened reports that
// from Find, and may recover later.
std::unique_ptr<AdapterTable> OpenAdapterTable();

// The adapter name a Windows capture name stands for: the part after "\Device\NPF_" up
// to the first white space; nullopt without that prefix. Shared so it is tested on
// every platform.
std::optional<std::string> AdapterNameFromNpfName(std::string_view captureName);

}  // namespace quillex::platform
