#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace quillex::platform
