#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

#include "platform/file_lock.h"
#include "platform/files.h"

namespace quillex::platform {

struct FileLock::Handle {
  int fd = -1;
  bool writable = false;  // opened for writing, and the file has no other name
  bool named = false;     // WriteContent wrote the holder's name
};

namespace {

PlatformFailure Failure(int code) {
  return {code == EACCES || code == EPERM || code == EROFS ? FailureKind::PermissionDenied : FailureKind::SystemError,
          std::strerror(code)};
}

// Opens the lock file without following a link, without blocking on a FIFO and without
// truncating; for reading only when writing is refused (flock needs no more). -1 with
// the failure set otherwise.
int OpenLockFile(const std::filesystem::path& path, bool& writable, PlatformFailure& failure) {
  writable = true;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    const int writeCode = errno;
    writable = false;
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // A file that is not there and cannot be made: the reason is the refused creation.
    if (fd < 0 && errno == ENOENT) errno = writeCode;
  }
  if (fd >= 0) return fd;
  const int code = errno;
  if (code == ELOOP) {
    failure = {FailureKind::SystemError, "it is a symbolic link, which a lock file must not be"};
  } else if (code == ENXIO || code == EISDIR) {
    const std::string kind = NonRegularKind(path);
    failure = {FailureKind::SystemError, "it is " + (kind.empty() ? std::string("not a regular file") : kind) +
                                             ", not a regular file"};
  } else {
    failure = Failure(code);
  }
  return -1;
}

}  // namespace

FileLock::FileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

FileLock::~FileLock() {
  if (!handle_ || handle_->fd < 0) return;
  // Still under the lock: the name goes with its holder.
  if (handle_->named) (void)::ftruncate(handle_->fd, 0);
  // Closing the last descriptor of the open file lets go of its lock.
  ::close(handle_->fd);
}

Result<std::unique_ptr<FileLock>> FileLock::Take(const std::filesystem::path& path, std::chrono::milliseconds timeout) {
  bool writable = false;
  PlatformFailure failure;
  const int fd = OpenLockFile(path, writable, failure);
  if (fd < 0) return failure;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int code = errno;
    const mode_t mode = info.st_mode;
    ::close(fd);
    if (mode == 0) return Failure(code);
    const std::string kind = S_ISFIFO(mode)  ? "a FIFO"
                             : S_ISDIR(mode) ? "a folder"
                             : S_ISSOCK(mode) ? "a socket"
                                              : "a device";
    return PlatformFailure{FailureKind::SystemError, "it is " + kind + ", not a regular file"};
  }
  // A second name of the file may be anyone's file: the holder's name is not written there.
  writable = writable && info.st_nlink == 1;
  // flock has no time-out of its own; a short poll is enough for locks held for seconds.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      auto handle = std::make_unique<Handle>();
      handle->fd = fd;
      handle->writable = writable;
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
  if (!handle_->writable) return PlatformFailure{FailureKind::PermissionDenied, "the lock file is not ours to write"};
  const int fd = handle_->fd;
  errno = 0;
  if (::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
    return Failure(errno ? errno : EIO);
  handle_->named = true;
  if (::ftruncate(fd, static_cast<off_t>(text.size())) != 0) return Failure(errno);
  return std::nullopt;
}

std::string ReadSmallFile(const std::filesystem::path& path, std::size_t limit) {
  auto read = ReadRegularFile(path, limit);
  return read.ok() ? read.value().bytes : std::string();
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

bool ProcessRunsProgram(unsigned long processId, std::string_view programName) {
  if (processId == 0 || processId > static_cast<unsigned long>(INT_MAX) || programName.empty()) return false;
  const auto pid = static_cast<pid_t>(processId);
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  const std::filesystem::path proc = "/proc/" + std::to_string(processId);
  std::error_code error;
  if (!std::filesystem::is_directory("/proc/self", error)) return true;  // alive is all this system tells
  // The program's file, when we may look at it; else the kernel's short name of it.
  auto exe = std::filesystem::read_symlink(proc / "exe", error);
  if (!error) {
    std::string name = exe.filename().string();
    if (name.ends_with(" (deleted)")) name.resize(name.size() - 10);  // replaced by an update since
    return std::filesystem::path(name).stem().string() == programName;
  }
  std::string comm = ReadSmallFile(proc / "comm", 64);
  while (!comm.empty() && comm.back() == '\n') comm.pop_back();
  // The short name is the file name cut at 15 bytes.
  return !comm.empty() && comm == programName.substr(0, 15);
}

std::intptr_t FileLock::NativeHandle() const { return handle_ ? handle_->fd : -1; }

}  // namespace quillex::platform
