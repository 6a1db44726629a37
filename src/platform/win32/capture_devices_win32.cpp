// Capture devices through wpcap.dll, loaded at run time. The few declarations needed are
// written here from the library's documented interface (pcap_findalldevs, pcap_init).
#include <winsock2.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/ipv4_text.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/capture_library.h"

namespace quillex::platform::win32 {

namespace {

constexpr std::size_t CaptureErrorBufferSize = 256;  // the library's error-text size
constexpr std::uint32_t CaptureLoopbackFlag = 0x00000001;
constexpr unsigned int CaptureUtf8Texts = 0x00000001;  // pcap_init option: UTF-8 texts

// Mirrors the library's record, so the order and types of the fields must stay as they are, unused
// ones included: they keep the others at their offsets.
struct CaptureAddress {
  CaptureAddress* next;
  sockaddr* addr;
  sockaddr* netmask;
  sockaddr* broadaddr;
  sockaddr* dstaddr;
};

struct CaptureInterface {
  CaptureInterface* next;
  char* name;
  char* description;
  CaptureAddress* addresses;
  std::uint32_t flags;
};

using FindAllDevices = int (*)(CaptureInterface** devices, char* errorText);
using FreeAllDevices = void (*)(CaptureInterface* devices);
using InitLibrary = int (*)(unsigned int options, char* errorText);

// Owns one module handle, hence no copies: a second owner would free it again. Pointers got from
// Entry are valid only while this object lives.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const std::filesystem::path& path)
      // The library's own helpers (Packet.dll) are looked for beside it.
      : module_(::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {}
  ~LoadedLibrary() {
    if (module_ != nullptr) ::FreeLibrary(module_);
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  bool loaded() const { return module_ != nullptr; }

  // Null when the library has no such export. Nothing checks that Function matches the export's
  // real signature; the caller must name the right type.
  template <typename Function>
  Function Entry(const char* name) const {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_;
};

std::optional<std::string> FirstIpv4(const CaptureAddress* addresses) {
  for (const CaptureAddress* entry = addresses; entry != nullptr; entry = entry->next) {
    if (entry->addr == nullptr || entry->addr->sa_family != AF_INET) continue;
    sockaddr_in address{};
    std::memcpy(&address, entry->addr, sizeof address);
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &address.sin_addr, bytes.size());
    return Ipv4Text(bytes);
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::filesystem::path> CaptureLibraryCandidates() {
  wchar_t system[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
  // Zero means failure, and a length of MAX_PATH or more that the path did not fit. The empty list
  // then ends as LibraryMissing.
  if (length == 0 || length >= MAX_PATH) return {};
  const std::filesystem::path folder(std::wstring(system, length));
  return {folder / L"Npcap" / L"wpcap.dll", folder / L"wpcap.dll"};
}

// The first candidate that loads decides: a failure after that is returned without trying the next
// one. All texts are copied into strings, since the library is unloaded on return.
Result<std::vector<CaptureDevice>> ListCaptureDevicesFrom(const std::vector<std::filesystem::path>& candidates) {
  for (const std::filesystem::path& candidate : candidates) {
    const LoadedLibrary library(candidate);
    if (!library.loaded()) continue;

    const auto findAll = library.Entry<FindAllDevices>("pcap_findalldevs");
    const auto freeAll = library.Entry<FreeAllDevices>("pcap_freealldevs");
    // Both are needed, because the list is the library's memory and goes back through its own
    // function.
    if (findAll == nullptr || freeAll == nullptr) {
      return PlatformFailure{FailureKind::SystemError, Narrow(candidate.native()) + " lacks pcap_findalldevs"};
    }
    char errorText[CaptureErrorBufferSize] = {};
    // Libraries that know pcap_init hand out UTF-8 when asked; older ones use the ANSI
    // code page.
    const auto init = library.Entry<InitLibrary>("pcap_init");
    // Must run before the devices are listed, as it settles the encoding of their texts. When it
    // is absent or fails, texts are read as ANSI.
    const bool utf8 = init != nullptr && init(CaptureUtf8Texts, errorText) == 0;
    const auto text = [utf8](const char* raw) { return utf8 ? std::string(raw) : AnsiToUtf8(raw); };

    // Stays null when the library finds no device; the result is then an empty list, not a
    // failure.
    CaptureInterface* head = nullptr;
    if (findAll(&head, errorText) == -1) {
      // Guarantees an end within the buffer before the text is read as a C string.
      errorText[CaptureErrorBufferSize - 1] = '\0';
      return PlatformFailure{FailureKind::SystemError, text(errorText)};
    }
    std::vector<CaptureDevice> devices;
    for (const CaptureInterface* device = head; device != nullptr; device = device->next) {
      // The loopback adapter carries no frames to a target.
      if (device->name == nullptr || (device->flags & CaptureLoopbackFlag) != 0) continue;
      CaptureDevice entry;
      entry.name = text(device->name);
      if (device->description != nullptr && device->description[0] != '\0') entry.description = text(device->description);
      entry.ipv4 = FirstIpv4(device->addresses);
      devices.push_back(std::move(entry));
    }
    // Only after the last text was copied, and while the library is still loaded.
    freeAll(head);
    return devices;
  }
  // Reached only when no candidate could be loaded, or there was none to try.
  return PlatformFailure{FailureKind::LibraryMissing, "wpcap.dll (Npcap or WinPcap) is not installed"};
}

}  // namespace quillex::platform::win32

namespace quillex::platform {

Result<std::vector<CaptureDevice>> ListCaptureDevices() {
  return win32::ListCaptureDevicesFrom(win32::CaptureLibraryCandidates());
}

}  // namespace quillex::platform
