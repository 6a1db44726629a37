#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/files.h"

namespace quillex::platform {

bool FileExists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool IsDirectory(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CanEnterDirectory(const std::filesystem::path& path) {
  return IsDirectory(path) && ::access(path.c_str(), X_OK) == 0;
}

namespace {

PlatformFailure Failure(int code) {
  return {code == EACCES || code == EPERM || code == EROFS ? FailureKind::PermissionDenied : FailureKind::SystemError,
          std::strerror(code)};
}

std::string KindOf(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a plain file";
}

PlatformFailure NotRegular(const std::string& kind) {
  return {FailureKind::SystemError, "not a regular file: " + kind};
}

// The failure of an open that refuses links, FIFOs and devices: ELOOP is a link where the
// file should be, ENXIO a FIFO or socket with nobody at the other end.
PlatformFailure OpenFailure(int code, const std::filesystem::path& path) {
  if (code == ELOOP) return NotRegular("a symbolic link");
  if (code == ENXIO || code == EISDIR) {
    const std::string kind = NonRegularKind(path);
    return NotRegular(kind.empty() ? "not a plain file" : kind);
  }
  return Failure(code);
}

// A regular file's descriptor, or the failure that says what else it is.
std::optional<PlatformFailure> CheckRegular(int fd, struct stat& info) {
  if (::fstat(fd, &info) != 0) return Failure(errno);
  if (!S_ISREG(info.st_mode)) return NotRegular(KindOf(info.st_mode));
  return std::nullopt;
}

// Reads from `fd` at its current offset until `cap` + 1 bytes or the end, in pieces (a
// size on disk may change while a tool still writes).
Result<FileStart> ReadUpTo(int fd, std::size_t cap) {
  FileStart start;
  char piece[64 * 1024];
  const std::size_t want = cap + 1;  // one more tells a file longer than the cap
  while (start.bytes.size() < want) {
    const std::size_t ask = std::min(sizeof piece, want - start.bytes.size());
    const ssize_t got = ::read(fd, piece, ask);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failure(errno);
    if (got == 0) break;
    start.bytes.append(piece, static_cast<std::size_t>(got));
  }
  if (start.bytes.size() > cap) {
    start.bytes.resize(cap);
    start.cut = true;
  }
  return start;
}

// Takes the open file's lock, polling until `wait` has passed. False when another holder
// kept it (errno EWOULDBLOCK) or the system refused.
bool LockWithin(int fd, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Syncs the folder that holds `path`, so that a rename or removal in it survives a power cut.
std::optional<PlatformFailure> SyncFolderOf(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Failure(errno);
  std::optional<PlatformFailure> result;
  if (::fsync(fd) != 0 && errno != EINVAL) result = Failure(errno);  // EINVAL: a folder that cannot be synced
  ::close(fd);
  return result;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::optional<PlatformFailure> AppendWhole(const std::filesystem::path& path, std::string_view prefixWhenEmpty,
                                           std::string_view bytes, const AppendOptions& options) {
  const auto deadline = std::chrono::steady_clock::now() + options.busyWait;
  int fd = -1;
  struct stat info {};
  // A holder that took the file away (HeldFile::Remove) leaves our descriptor on a file
  // no longer in the folder: open again, so the bytes land in the file others will read.
  for (int attempt = 0;; ++attempt) {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return OpenFailure(errno, path);
    if (const auto notRegular = CheckRegular(fd, info)) {
      ::close(fd);
      return notRegular;
    }
    const auto left = std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                 deadline - std::chrono::steady_clock::now()));
    if (!LockWithin(fd, left)) {
      const int code = errno;
      ::close(fd);
      if (code == EWOULDBLOCK) return PlatformFailure{FailureKind::Busy, "another program holds the file"};
      return Failure(code);
    }
    if (::fstat(fd, &info) != 0) {
      const int code = errno;
      ::close(fd);
      return Failure(code);
    }
    if (info.st_nlink > 0) break;
    ::close(fd);
    if (attempt >= 100) return PlatformFailure{FailureKind::Busy, "the file is removed again each time it is made"};
  }
  std::optional<PlatformFailure> result;
  if (options.afterSizeRead) options.afterSizeRead();
  std::string text;
  if (info.st_size == 0) text = prefixWhenEmpty;
  text += bytes;
  const ssize_t written = ::write(fd, text.data(), text.size());
  if (written != static_cast<ssize_t>(text.size())) {
    const int code = written < 0 ? errno : ENOSPC;
    // Under the lock the end seen before the write is still where our bytes began.
    if (written > 0) (void)::ftruncate(fd, info.st_size);
    result = Failure(code);
  } else if (options.sync && ::fsync(fd) != 0) {
    result = Failure(errno);
  }
  // Closing lets go of the lock.
  if (::close(fd) != 0 && !result) result = Failure(errno);
  if (!result && options.sync && info.st_size == 0) return SyncFolderOf(path);  // a new file's name
  return result;
}

std::optional<PlatformFailure> ReplaceFileDurably(const std::filesystem::path& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path partial;
  int fd = -1;
  // A name of our own, made here and nowhere else: O_EXCL never opens another's file or
  // follows a link planted in its place.
  for (int attempt = 0; fd < 0; ++attempt) {
    partial = path;
    partial += ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && (errno != EEXIST || attempt >= 100)) return Failure(errno);
  }
  std::optional<PlatformFailure> result;
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) result = Failure(errno);
  if (::close(fd) != 0 && !result) result = Failure(errno);
  if (!result && ::rename(partial.c_str(), path.c_str()) != 0) result = Failure(errno);
  if (result) {
    ::unlink(partial.c_str());
    return result;
  }
  return SyncFolderOf(path);
}

std::optional<PlatformFailure> RemoveFileDurably(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return Failure(errno);
  }
  return SyncFolderOf(path);
}

std::string NonRegularKind(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {};
  return KindOf(info.st_mode);
}

Result<FileStart> ReadRegularFile(const std::filesystem::path& path, std::size_t cap) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return OpenFailure(errno, path);
  struct stat info {};
  if (auto notRegular = CheckRegular(fd, info)) {
    ::close(fd);
    return *notRegular;
  }
  auto start = ReadUpTo(fd, cap);
  ::close(fd);
  return start;
}

struct HeldFile::Handle {
  int fd = -1;
};

HeldFile::HeldFile(std::filesystem::path path, std::unique_ptr<Handle> handle)
    : path_(std::move(path)), handle_(std::move(handle)) {}

HeldFile::~HeldFile() {
  if (handle_ && handle_->fd >= 0) ::close(handle_->fd);  // lets go of the lock
}

Result<std::unique_ptr<HeldFile>> HeldFile::Take(const std::filesystem::path& path,
                                                  std::chrono::milliseconds busyWait) {
  const auto deadline = std::chrono::steady_clock::now() + busyWait;
  for (int attempt = 0;; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return std::unique_ptr<HeldFile>();
    if (fd < 0) return OpenFailure(errno, path);
    struct stat info {};
    if (auto notRegular = CheckRegular(fd, info)) {
      ::close(fd);
      return *notRegular;
    }
    const auto left = std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                 deadline - std::chrono::steady_clock::now()));
    if (!LockWithin(fd, left)) {
      const int code = errno;
      ::close(fd);
      if (code == EWOULDBLOCK) return PlatformFailure{FailureKind::Busy, "another program holds the file"};
      return Failure(code);
    }
    // Another holder may have taken it away while we waited.
    if (::fstat(fd, &info) == 0 && info.st_nlink == 0) {
      ::close(fd);
      if (attempt >= 100) return std::unique_ptr<HeldFile>();
      continue;
    }
    auto handle = std::make_unique<Handle>();
    handle->fd = fd;
    return std::unique_ptr<HeldFile>(new HeldFile(path, std::move(handle)));
  }
}

Result<FileStart> HeldFile::Read(std::size_t cap) {
  if (::lseek(handle_->fd, 0, SEEK_SET) < 0) return Failure(errno);
  return ReadUpTo(handle_->fd, cap);
}

std::optional<PlatformFailure> HeldFile::Append(std::string_view bytes) {
  const int fd = handle_->fd;
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) return Failure(errno);
  const ssize_t written = ::write(fd, bytes.data(), bytes.size());
  if (written != static_cast<ssize_t>(bytes.size())) {
    const int code = written < 0 ? errno : ENOSPC;
    if (written > 0) (void)::ftruncate(fd, end);
    return Failure(code);
  }
  if (::fsync(fd) != 0) return Failure(errno);
  return std::nullopt;
}

std::optional<PlatformFailure> HeldFile::Remove() {
  if (::unlink(path_.c_str()) != 0) {
    const int code = errno;
    // A folder that keeps its names still lets the content go: nothing is read twice.
    if (::ftruncate(handle_->fd, 0) != 0) return Failure(code);
    return std::nullopt;
  }
  return SyncFolderOf(path_);
}

std::filesystem::path UserFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
  return {};
}

}  // namespace quillex::platform
