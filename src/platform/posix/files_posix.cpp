#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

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

std::optional<PlatformFailure> AppendWhole(const std::filesystem::path& path, std::string_view prefixWhenEmpty,
                                           std::string_view bytes) {
  const auto failure = [](int code) {
    return PlatformFailure{code == EACCES || code == EPERM ? FailureKind::PermissionDenied : FailureKind::SystemError,
                           std::strerror(code)};
  };
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return failure(errno);
  std::optional<PlatformFailure> result;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    result = failure(errno);
  } else {
    std::string text;
    if (info.st_size == 0) text = prefixWhenEmpty;
    text += bytes;
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written != static_cast<ssize_t>(text.size())) {
      const int code = written < 0 ? errno : ENOSPC;
      if (written > 0) (void)::ftruncate(fd, info.st_size);
      result = failure(code);
    }
  }
  if (::close(fd) != 0 && !result) result = failure(errno);
  return result;
}

}  // namespace quillex::platform
