#include <windows.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <thread>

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

namespace {

PlatformFailure Failure(DWORD code) {
  if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) {
    return {FailureKind::Busy, win32::SystemErrorText(code)};
  }
  return {code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT ? FailureKind::PermissionDenied
                                                                      : FailureKind::SystemError,
          win32::SystemErrorText(code)};
}

// The same byte as FileLock's: far past any content, so the lock never stops a reader.
constexpr DWORD LockOffsetHigh = 0x40000000;

// Retries `attempt` while the file is held by another program (open without sharing, as
// a spreadsheet keeps it, or locked), until `wait` has passed. The last error is left
// for GetLastError.
template <typename Attempt>
bool RetryWhileBusy(std::chrono::milliseconds wait, Attempt attempt) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (attempt()) return true;
    const DWORD code = ::GetLastError();
    if ((code != ERROR_SHARING_VIOLATION && code != ERROR_LOCK_VIOLATION) ||
        std::chrono::steady_clock::now() >= deadline) {
      ::SetLastError(code);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

std::optional<PlatformFailure> AppendWhole(const std::filesystem::path& path, std::string_view prefixWhenEmpty,
                                           std::string_view bytes, const AppendOptions& options) {
  const auto deadline = std::chrono::steady_clock::now() + options.busyWait;
  const auto left = [&] {
    return std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      deadline - std::chrono::steady_clock::now()));
  };
  // Append-only access makes every write land at the end, also with another writer.
  HANDLE file = INVALID_HANDLE_VALUE;
  const bool opened = RetryWhileBusy(left(), [&] {
    file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file != INVALID_HANDLE_VALUE;
  });
  if (!opened) return Failure(::GetLastError());
  OVERLAPPED where{};
  where.OffsetHigh = LockOffsetHigh;
  const bool locked = RetryWhileBusy(left(), [&] {
    return ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where) != 0;
  });
  if (!locked) {
    const DWORD code = ::GetLastError();
    ::CloseHandle(file);
    return Failure(code);
  }
  std::optional<PlatformFailure> result;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size)) {
    result = Failure(::GetLastError());
  } else {
    if (options.afterSizeRead) options.afterSizeRead();
    std::string text;
    if (size.QuadPart == 0) text = prefixWhenEmpty;
    text += bytes;
    DWORD written = 0;
    const BOOL ok = ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    if (!ok || written != text.size()) {
      result = Failure(ok ? ERROR_DISK_FULL : ::GetLastError());
      if (written > 0) {
        // Append-only handles cannot move the end back; a second handle can. Under the
        // lock the size seen before the write is still where our bytes began.
        HANDLE again = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (again != INVALID_HANDLE_VALUE) {
          if (::SetFilePointerEx(again, size, nullptr, FILE_BEGIN)) ::SetEndOfFile(again);
          ::CloseHandle(again);
        }
      }
    }
  }
  ::UnlockFileEx(file, 0, 1, 0, &where);
  ::CloseHandle(file);
  return result;
}

std::optional<PlatformFailure> ReplaceFileDurably(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path partial = path;
  partial += ".partial";
  HANDLE file = ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failure(::GetLastError());
  std::optional<PlatformFailure> result;
  DWORD written = 0;
  if (!::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
    result = Failure(::GetLastError());
  } else if (written != bytes.size()) {
    result = Failure(ERROR_DISK_FULL);
  } else if (!::FlushFileBuffers(file)) {
    result = Failure(::GetLastError());
  }
  ::CloseHandle(file);
  // Written through: the rename is on the disk when the call returns.
  if (!result && !::MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    result = Failure(::GetLastError());
  }
  if (result) ::DeleteFileW(partial.c_str());
  return result;
}

std::optional<PlatformFailure> RemoveFileDurably(const std::filesystem::path& path) {
  if (::DeleteFileW(path.c_str())) return std::nullopt;
  const DWORD code = ::GetLastError();
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return std::nullopt;
  return Failure(code);
}

std::filesystem::path UserFolder() {
  wchar_t buffer[32768];
  const DWORD length = ::GetEnvironmentVariableW(L"USERPROFILE", buffer, static_cast<DWORD>(std::size(buffer)));
  if (length == 0 || length >= std::size(buffer)) return {};
  return std::filesystem::path(std::wstring(buffer, length));
}

}  // namespace quillex::platform
