// The adapter table through the IP Helper's GetAdaptersInfo: read afresh on every
// look-up (twice a second per tab is cheap), so cable and address changes show at once.
#include "platform/win32/adapter_table_win32.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/win32/Utf16.h"

namespace quillex::platform::win32 {

namespace {

// Fixed-size text fields of the record: up to the first NUL, never past the field.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, ::strnlen(field, N));
}

// Storage for the records, aligned for them whatever size the system asks for.
class AdaptersBuffer {
 public:
  explicit AdaptersBuffer(ULONG size) { Resize(size); }
  void Resize(ULONG size) { words_.assign((size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 0); }
  PIP_ADAPTER_INFO records() { return reinterpret_cast<PIP_ADAPTER_INFO>(words_.data()); }

 private:
  std::vector<std::uint64_t> words_;
};

}  // namespace

AdapterLookup FindAdapter(AdaptersInfoReader read, const std::string& captureName) {
  ULONG size = FirstAdaptersBufferSize;
  AdaptersBuffer buffer(size);
  if (read(buffer.records(), &size) == ERROR_BUFFER_OVERFLOW) buffer.Resize(size);
  // The second call is made whatever the first returned: it is the one that counts.
  const ULONG result = read(buffer.records(), &size);
  // A PC without any adapter has an empty table, which is no failure.
  if (result == ERROR_NO_DATA) return std::optional<AdapterRecord>{};
  if (result != ERROR_SUCCESS) {
    return PlatformFailure{result == ERROR_ACCESS_DENIED ? FailureKind::PermissionDenied : FailureKind::SystemError,
                           "GetAdaptersInfo: " + SystemErrorText(result)};
  }

  const std::optional<std::string> adapterName = AdapterNameFromNpfName(captureName);
  if (!adapterName) return std::optional<AdapterRecord>{};
  for (const IP_ADAPTER_INFO* record = buffer.records(); record != nullptr; record = record->Next) {
    if (FieldText(record->AdapterName) != *adapterName) continue;
    AdapterRecord found;
    found.name = *adapterName;
    found.dhcpEnabled = record->DhcpEnabled != 0;
    const std::string ipText = FieldText(record->IpAddressList.IpAddress.String);
    if (!ipText.empty()) found.ipText = ipText;  // else the record's "no address"
    return std::optional<AdapterRecord>{found};
  }
  return std::optional<AdapterRecord>{};
}

}  // namespace quillex::platform::win32

namespace quillex::platform {

namespace {

class Win32AdapterTable final : public AdapterTable {
 public:
  AdapterLookup Find(const std::string& captureName) override {
    return win32::FindAdapter(&::GetAdaptersInfo, captureName);
  }
};

}  // namespace

std::unique_ptr<AdapterTable> OpenAdapterTable() { return std::make_unique<Win32AdapterTable>(); }

}  // namespace quillex::platform
