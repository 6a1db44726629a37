// The Windows adapter table's reading protocol, apart from the system call it uses, so
// that tests can hand in a stand-in for GetAdaptersInfo. Only the Windows backend and
// its tests include this.
#pragma once

#include <winsock2.h>
#include <iphlpapi.h>

#include <string>

#include "platform/adapter_table.h"

namespace quillex::platform::win32 {

using AdaptersInfoReader = ULONG(WINAPI*)(PIP_ADAPTER_INFO adapters, PULONG size);

// The size of the first buffer offered: one record of the 32-bit layout. The system says
// how much it needs when that is too little.
inline constexpr ULONG FirstAdaptersBufferSize = 640;

// Reads the table with `read` (twice: once to learn the size, once to fill) and returns
// the record of the adapter `captureName` stands for ("\Device\NPF_" + adapter name).
AdapterLookup FindAdapter(AdaptersInfoReader read, const std::string& captureName);

}  // namespace quillex::platform::win32
