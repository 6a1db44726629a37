#include <windows.h>

#include <string>

#include "platform/files.h"
#include "platform/win32/Utf16.h"

namespace quillex::platform {

namespace {

// The attributes the system reports for `path`, or INVALID_FILE_ATTRIBUTES.
DWORD AttributesOf(const std::filesystem::path& path) { return ::GetFileAttributesW(path.c_str()); }

}  // namespace

bool FileExists(const std::filesystem::path& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsDirectory(const std::filesystem::path& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CanEnterDirectory(const std::filesystem::path& path) {
  if (!IsDirectory(path)) return false;
  // Opening the folder for traversal is what a child started in it needs; a folder whose
  // access rules refuse that cannot be a working directory.
  HANDLE folder = ::CreateFileW(path.c_str(), FILE_TRAVERSE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(folder);
  return true;
}

std::optional<PlatformFailure> AppendWhole(const std::filesystem::path& path, std::string_view prefixWhenEmpty,
                                           std::string_view bytes) {
  const auto failure = [](DWORD code) {
    return PlatformFailure{code == ERROR_ACCESS_DENIED ? FailureKind::PermissionDenied : FailureKind::SystemError,
                           win32::SystemErrorText(code)};
  };
  // Append-only access makes every write land at the end, also with another writer.
  HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
  if (file == INVALID_HANDLE_VALUE) return failure(::GetLastError());
  std::optional<PlatformFailure> result;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size)) {
    result = failure(::GetLastError());
  } else {
    std::string text;
    if (size.QuadPart == 0) text = prefixWhenEmpty;
    text += bytes;
    DWORD written = 0;
    const BOOL ok = ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    if (!ok || written != text.size()) {
      result = failure(ok ? ERROR_DISK_FULL : ::GetLastError());
      if (written > 0) {
        // Append-only handles cannot move the end back; a second handle can.
        HANDLE again = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (again != INVALID_HANDLE_VALUE) {
          if (::SetFilePointerEx(again, size, nullptr, FILE_BEGIN)) ::SetEndOfFile(again);
          ::CloseHandle(again);
        }
      }
    }
  }
  ::CloseHandle(file);
  return result;
}

}  // namespace quillex::platform
