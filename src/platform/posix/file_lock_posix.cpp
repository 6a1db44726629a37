#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/file_lock.h"

namespace quillex::platform {

struct FileLock::Handle {
  int fd = -1;
};

namespace {

PlatformFailure Failure(int code) {
  return {code == EACCES || code == EPERM || code == EROFS ? FailureKind::PermissionDenied : FailureKind::SystemError,
          std::strerror(code)};
}

}  // namespace

FileLock::FileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

FileLock::~FileLock() {
  // Closing the last descriptor of the open file lets go of its lock.
  if (handle_ && handle_->fd >= 0) ::close(handle_->fd);
}

Result<std::unique_ptr<FileLock>> FileLock::Take(const std::filesystem::path& path, std::chrono::milliseconds timeout) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return Failure(errno);
  // flock has no time-out of its own; a short poll is enough for locks held for seconds.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      auto handle = std::make_unique<Handle>();
      handle->fd = fd;
      return std::unique_ptr<FileLock>(new FileLock(std::move(handle)));
    }
    const int code = errno;
    if (code == EINTR) continue;
    if (code != EWOULDBLOCK) {
      ::close(fd);
      return Failure(code);
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return std::unique_ptr<FileLock>();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

Result<std::unique_ptr<FileLock>> FileLock::TryTake(const std::filesystem::path& path) {
  return Take(path, std::chrono::milliseconds(0));
}

std::optional<PlatformFailure> FileLock::WriteContent(std::string_view text) {
  const int fd = handle_->fd;
  if (::ftruncate(fd, 0) != 0) return Failure(errno);
  if (::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
    return Failure(errno ? errno : EIO);
  return std::nullopt;
}

std::string ReadSmallFile(const std::filesystem::path& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text(limit, '\0');
  std::size_t have = 0;
  while (have < limit) {
    const ssize_t got = ::read(fd, text.data() + have, limit - have);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
  }
  ::close(fd);
  text.resize(have);
  return text;
}

std::string ThisProgramName() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || self.empty()) return "a program";
  return self.stem().string();
}

unsigned long ThisProcessId() {
  return static_cast<unsigned long>(::getpid());
}

std::intptr_t FileLock::NativeHandle() const { return handle_ ? handle_->fd : -1; }

}  // namespace quillex::platform
