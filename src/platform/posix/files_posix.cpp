#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
  // Never through a link: a record appended to what a link in a shared folder names
  // would land in any file of the user's.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0 && errno == ELOOP) {
    return PlatformFailure{FailureKind::PermissionDenied, "it is a link, and nothing is appended through a link"};
  }
  if (fd < 0) return Failure(errno);
  if (!LockWithin(fd, options.busyWait)) {
    const int code = errno;
    ::close(fd);
    if (code == EWOULDBLOCK) return PlatformFailure{FailureKind::Busy, "another program holds the file"};
    return Failure(code);
  }
  std::optional<PlatformFailure> result;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    result = Failure(errno);
  } else {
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
    }
  }
  // Closing lets go of the lock.
  if (::close(fd) != 0 && !result) result = Failure(errno);
  return result;
}

std::optional<PlatformFailure> ReplaceFileDurably(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path partial = path;
  partial += ".partial";
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Failure(errno);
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

std::filesystem::path UserFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
  return {};
}

}  // namespace quillex::platform
