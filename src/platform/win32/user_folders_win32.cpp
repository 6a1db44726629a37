#include <windows.h>
#include <shlobj.h>

#include <string>

#include "platform/user_folders.h"
#include "platform/win32/Utf16.h"

namespace quillex::platform {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR text = nullptr;
  std::optional<fs::path> folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &text)) && text != nullptr) {
    folder = fs::path(std::wstring(text));
  }
  ::CoTaskMemFree(text);
  return folder;
}

}  // namespace

std::optional<fs::path> ProgramFile() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return std::nullopt;
    if (length < name.size()) {
      name.resize(length);
      return fs::path(name);
    }
    name.resize(name.size() * 2);
  }
}

std::optional<fs::path> UserWorkFolder() {
  const auto documents = KnownFolder(FOLDERID_Documents);
  if (!documents) return std::nullopt;
  return *documents / L"Quillex Upgrade";
}

std::optional<fs::path> UserDemoFolder() {
  const auto local = KnownFolder(FOLDERID_LocalAppData);
  if (!local) return std::nullopt;
  return *local / L"Quillex Upgrade" / L"Demo";
}

// Only inside the program's own folder, which the installer makes changeable by
// administrators alone; never a folder above it.
fs::path InstalledDemoTemplate(const fs::path& program) { return program.parent_path() / L"Demo"; }

std::optional<fs::path> EarlierInstallFolder() {
  wchar_t drive[MAX_PATH] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"SystemDrive", drive, MAX_PATH);
  const std::wstring root = length > 0 && length < MAX_PATH ? std::wstring(drive, length) : std::wstring(L"C:");
  return fs::path(root + L"\\Quillex Upgrade");
}

std::optional<std::string> UntrustedFolderReason(const fs::path&) { return std::nullopt; }

}  // namespace quillex::platform
