#include <windows.h>

#include <algorithm>
#include <atomic>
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

// Why the open handle is not a plain file on the disk (a device, a pipe, a link or
// junction, a folder), or empty when it is one. `deletePending`: its holder has removed it.
std::string NotPlainFile(HANDLE file, bool* deletePending = nullptr) {
  if (::GetFileType(file) != FILE_TYPE_DISK) return "not a regular file: a device or a pipe";
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
    return win32::SystemErrorText(::GetLastError());
  if (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return "not a regular file: a symbolic link";
  if (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) return "not a regular file: a folder";
  if (deletePending != nullptr) {
    FILE_STANDARD_INFO standard{};
    *deletePending = ::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) &&
                     standard.DeletePending;
  }
  return {};
}

// Reads from the handle's current position until `cap` + 1 bytes or the end.
Result<FileStart> ReadUpTo(HANDLE file, std::size_t cap) {
  FileStart start;
  char piece[64 * 1024];
  const std::size_t want = cap + 1;  // one more tells a file longer than the cap
  while (start.bytes.size() < want) {
    DWORD got = 0;
    const DWORD ask = static_cast<DWORD>(std::min(sizeof piece, want - start.bytes.size()));
    if (!::ReadFile(file, piece, ask, &got, nullptr)) return Failure(::GetLastError());
    if (got == 0) break;
    start.bytes.append(piece, got);
  }
  if (start.bytes.size() > cap) {
    start.bytes.resize(cap);
    start.cut = true;
  }
  return start;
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
  OVERLAPPED where{};
  where.OffsetHigh = LockOffsetHigh;
  // A holder that took the file away (HeldFile::Remove) leaves our handle on a file on its
  // way out of the folder: open again, so the bytes land in the file others will read.
  for (int attempt = 0;; ++attempt) {
    const bool opened = RetryWhileBusy(left(), [&] {
      file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      return file != INVALID_HANDLE_VALUE;
    });
    if (!opened) return Failure(::GetLastError());
    if (const std::string why = NotPlainFile(file); !why.empty()) {
      ::CloseHandle(file);
      return PlatformFailure{FailureKind::SystemError, why};
    }
    const bool locked = RetryWhileBusy(left(), [&] {
      return ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where) != 0;
    });
    if (!locked) {
      const DWORD code = ::GetLastError();
      ::CloseHandle(file);
      return Failure(code);
    }
    bool removed = false;
    (void)NotPlainFile(file, &removed);
    if (!removed) break;
    ::UnlockFileEx(file, 0, 1, 0, &where);
    ::CloseHandle(file);
    if (attempt >= 100) return PlatformFailure{FailureKind::Busy, "the file is removed again each time it is made"};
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
    } else if (options.sync && !::FlushFileBuffers(file) && ::GetLastError() != ERROR_ACCESS_DENIED) {
      // (An append-only handle may not be allowed to flush; the system writes it soon.)
      result = Failure(::GetLastError());
    }
  }
  ::UnlockFileEx(file, 0, 1, 0, &where);
  ::CloseHandle(file);
  return result;
}

std::optional<PlatformFailure> ReplaceFileDurably(const std::filesystem::path& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path partial;
  HANDLE file = INVALID_HANDLE_VALUE;
  // A name of our own, made here and nowhere else: CREATE_NEW never opens another's file.
  for (int attempt = 0; file == INVALID_HANDLE_VALUE; ++attempt) {
    partial = path;
    partial += ".partial-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++);
    file = ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE && (::GetLastError() != ERROR_FILE_EXISTS || attempt >= 100))
      return Failure(::GetLastError());
  }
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

std::string NonRegularKind(const std::filesystem::path& path) {
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return "a symbolic link";
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "a folder";
  return {};
}

Result<FileStart> ReadRegularFile(const std::filesystem::path& path, std::size_t cap) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failure(::GetLastError());
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    return PlatformFailure{FailureKind::SystemError, "not a regular file: a device or a pipe"};
  }
  auto start = ReadUpTo(file, cap);
  ::CloseHandle(file);
  return start;
}

struct HeldFile::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
};

HeldFile::HeldFile(std::filesystem::path path, std::unique_ptr<Handle> handle)
    : path_(std::move(path)), handle_(std::move(handle)) {}

HeldFile::~HeldFile() {
  if (!handle_ || handle_->file == INVALID_HANDLE_VALUE) return;
  OVERLAPPED where{};
  where.OffsetHigh = LockOffsetHigh;
  ::UnlockFileEx(handle_->file, 0, 1, 0, &where);
  ::CloseHandle(handle_->file);
}

Result<std::unique_ptr<HeldFile>> HeldFile::Take(const std::filesystem::path& path,
                                                  std::chrono::milliseconds busyWait) {
  const auto deadline = std::chrono::steady_clock::now() + busyWait;
  const auto left = [&] {
    return std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      deadline - std::chrono::steady_clock::now()));
  };
  HANDLE file = INVALID_HANDLE_VALUE;
  const bool opened = RetryWhileBusy(left(), [&] {
    file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    return file != INVALID_HANDLE_VALUE;
  });
  if (!opened) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return std::unique_ptr<HeldFile>();
    return Failure(code);
  }
  bool removed = false;
  if (const std::string why = NotPlainFile(file, &removed); !why.empty()) {
    ::CloseHandle(file);
    return PlatformFailure{FailureKind::SystemError, why};
  }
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
  (void)NotPlainFile(file, &removed);
  auto handle = std::make_unique<Handle>();
  handle->file = file;
  auto held = std::unique_ptr<HeldFile>(new HeldFile(path, std::move(handle)));
  if (removed) return std::unique_ptr<HeldFile>();  // another holder took it away meanwhile
  return held;
}

Result<FileStart> HeldFile::Read(std::size_t cap) {
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(handle_->file, start, nullptr, FILE_BEGIN)) return Failure(::GetLastError());
  return ReadUpTo(handle_->file, cap);
}

std::optional<PlatformFailure> HeldFile::Append(std::string_view bytes) {
  HANDLE file = handle_->file;
  LARGE_INTEGER zero{}, end{};
  if (!::SetFilePointerEx(file, zero, &end, FILE_END)) return Failure(::GetLastError());
  DWORD written = 0;
  const BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  if (!ok || written != bytes.size()) {
    const DWORD code = ok ? ERROR_DISK_FULL : ::GetLastError();
    if (written > 0 && ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN)) ::SetEndOfFile(file);
    return Failure(code);
  }
  if (!::FlushFileBuffers(file)) return Failure(::GetLastError());
  return std::nullopt;
}

std::optional<PlatformFailure> HeldFile::Remove() {
  // The content goes first, under the lock: another holder that opened the file before its
  // removal and takes the lock next finds nothing to merge again, whatever it is told of
  // the removal. Then the file leaves the folder once the last handle closes; appenders
  // cannot open it meanwhile (they do not share its removal) and make it anew afterwards.
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(handle_->file, start, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle_->file))
    return Failure(::GetLastError());
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  (void)::SetFileInformationByHandle(handle_->file, FileDispositionInfo, &disposition, sizeof disposition);
  return std::nullopt;
}

std::filesystem::path UserFolder() {
  wchar_t buffer[32768];
  const DWORD length = ::GetEnvironmentVariableW(L"USERPROFILE", buffer, static_cast<DWORD>(std::size(buffer)));
  if (length == 0 || length >= std::size(buffer)) return {};
  return std::filesystem::path(std::wstring(buffer, length));
}

}  // namespace quillex::platform
