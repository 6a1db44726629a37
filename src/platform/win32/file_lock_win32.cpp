#include <windows.h>

#include <thread>

#include "platform/file_lock.h"
#include "platform/win32/Utf16.h"

namespace quillex::platform {

struct FileLock::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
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

}  // namespace

FileLock::FileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

FileLock::~FileLock() {
  if (!handle_ || handle_->file == INVALID_HANDLE_VALUE) return;
  OVERLAPPED where{};
  where.OffsetHigh = LockOffsetHigh;
  ::UnlockFileEx(handle_->file, 0, 1, 0, &where);
  ::CloseHandle(handle_->file);
}

Result<std::unique_ptr<FileLock>> FileLock::Take(const std::filesystem::path& path, std::chrono::milliseconds timeout) {
  HANDLE file =
      ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failure(::GetLastError());
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (TryLock(file)) {
      auto handle = std::make_unique<Handle>();
      handle->file = file;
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
  HANDLE file = handle_->file;
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !::SetEndOfFile(file)) return Failure(::GetLastError());
  DWORD written = 0;
  if (!::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written != text.size())
    return Failure(::GetLastError());
  return std::nullopt;
}

std::string ReadSmallFile(const std::filesystem::path& path, std::size_t limit) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text(limit, '\0');
  DWORD got = 0;
  if (!::ReadFile(file, text.data(), static_cast<DWORD>(limit), &got, nullptr)) got = 0;
  ::CloseHandle(file);
  text.resize(got);
  return text;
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

std::intptr_t FileLock::NativeHandle() const { return -1; }

}  // namespace quillex::platform
