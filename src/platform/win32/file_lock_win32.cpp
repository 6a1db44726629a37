#include <windows.h>

#include <cwctype>
#include <thread>

#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/win32/Utf16.h"

namespace quillex::platform {

struct FileLock::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
  bool writable = false;  // opened for writing, and the file has no other name
  bool named = false;     // WriteContent wrote the holder's name
};

namespace {

PlatformFailure Failure(DWORD code) {
  return {code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT ? FailureKind::PermissionDenied
                                                                     : FailureKind::SystemError,
          win32::SystemErrorText(code)};
}

// The lock covers one byte far past any content, so a locked region never stops another
// program from reading the holder's name at the start of the file.
constexpr DWORD LockOffsetHigh = 0x40000000;

bool TryLock(HANDLE file) {
  OVERLAPPED where{};
  where.OffsetHigh = LockOffsetHigh;
  return ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where) != 0;
}

// Opens the lock file itself, never what a link or junction in its place points to, and
// without truncating; for reading only when writing is refused (LockFileEx needs no more).
HANDLE OpenLockFile(const std::filesystem::path& path, bool& writable) {
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  writable = true;
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_ACCESS_DENIED) return file;
  writable = false;
  file = ::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                       nullptr);
  if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND) ::SetLastError(ERROR_ACCESS_DENIED);
  return file;
}

// Why the handle is not a plain file on the disk, or empty when it is one.
std::string NotPlainFile(HANDLE file, DWORD& links) {
  links = 1;
  if (::GetFileType(file) != FILE_TYPE_DISK) return "it is a device or a pipe, not a regular file";
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) return win32::SystemErrorText(::GetLastError());
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return "it is a symbolic link or a junction, which a lock file must not be";
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return "it is a folder, not a regular file";
  links = info.nNumberOfLinks;
  return {};
}

}  // namespace

FileLock::FileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

FileLock::~FileLock() {
  if (!handle_ || handle_->file == INVALID_HANDLE_VALUE) return;
  // Still under the lock: the name goes with its holder.
  if (handle_->named) {
    LARGE_INTEGER start{};
    if (::SetFilePointerEx(handle_->file, start, nullptr, FILE_BEGIN)) ::SetEndOfFile(handle_->file);
  }
  OVERLAPPED where{};
  where.OffsetHigh = LockOffsetHigh;
  ::UnlockFileEx(handle_->file, 0, 1, 0, &where);
  ::CloseHandle(handle_->file);
}

Result<std::unique_ptr<FileLock>> FileLock::Take(const std::filesystem::path& path, std::chrono::milliseconds timeout) {
  bool writable = false;
  HANDLE file = OpenLockFile(path, writable);
  if (file == INVALID_HANDLE_VALUE) return Failure(::GetLastError());
  DWORD links = 1;
  if (const std::string why = NotPlainFile(file, links); !why.empty()) {
    ::CloseHandle(file);
    return PlatformFailure{FailureKind::SystemError, why};
  }
  // A second name of the file may be anyone's file: the holder's name is not written there.
  writable = writable && links == 1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (TryLock(file)) {
      auto handle = std::make_unique<Handle>();
      handle->file = file;
      handle->writable = writable;
      return std::unique_ptr<FileLock>(new FileLock(std::move(handle)));
    }
    const DWORD code = ::GetLastError();
    if (code != ERROR_LOCK_VIOLATION && code != ERROR_IO_PENDING) {
      ::CloseHandle(file);
      return Failure(code);
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::CloseHandle(file);
      return std::unique_ptr<FileLock>();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

Result<std::unique_ptr<FileLock>> FileLock::TryTake(const std::filesystem::path& path) {
  return Take(path, std::chrono::milliseconds(0));
}

std::optional<PlatformFailure> FileLock::WriteContent(std::string_view text) {
  if (!handle_->writable) return PlatformFailure{FailureKind::PermissionDenied, "the lock file is not ours to write"};
  HANDLE file = handle_->file;
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return Failure(::GetLastError());
  DWORD written = 0;
  if (!::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written != text.size())
    return Failure(::GetLastError());
  handle_->named = true;
  if (!::SetEndOfFile(file)) return Failure(::GetLastError());
  return std::nullopt;
}

std::string ReadSmallFile(const std::filesystem::path& path, std::size_t limit) {
  auto read = ReadRegularFile(path, limit);
  return read.ok() ? read.value().bytes : std::string();
}

std::string ThisProgramName() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "a program";
  return win32::Narrow(std::filesystem::path(std::wstring(path, length)).stem().wstring());
}

unsigned long ThisProcessId() {
  return ::GetCurrentProcessId();
}

bool ProcessRunsProgram(unsigned long processId, std::string_view programName) {
  if (processId == 0 || programName.empty()) return false;
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
  if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;  // runs, as someone else's
  DWORD code = 0;
  wchar_t path[MAX_PATH + 1] = {};
  DWORD length = MAX_PATH;
  const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  const bool named = ::QueryFullProcessImageNameW(process, 0, path, &length) != 0;
  ::CloseHandle(process);
  if (!running) return false;
  if (!named) return true;  // alive is all the system tells
  const std::string stem = win32::Narrow(std::filesystem::path(std::wstring(path, length)).stem().wstring());
  if (stem.size() != programName.size()) return false;
  for (std::size_t i = 0; i < stem.size(); ++i) {
    if (std::towlower(static_cast<unsigned char>(stem[i])) != std::towlower(static_cast<unsigned char>(programName[i])))
      return false;
  }
  return true;
}

std::intptr_t FileLock::NativeHandle() const { return -1; }

}  // namespace quillex::platform
