#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/user_folders.h"

namespace quillex::platform {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> Home() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home != '/') return std::nullopt;
  return fs::path(home);
}

}  // namespace

std::optional<fs::path> ProgramFile() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return program;
}

std::optional<fs::path> UserWorkFolder() {
  const auto home = Home();
  if (!home) return std::nullopt;
  return *home / "Quillex Upgrade";
}

std::optional<fs::path> UserDemoFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && *data == '/') return fs::path(data) / "quillex-upgrade" / "demo";
  const auto home = Home();
  if (!home) return std::nullopt;
  return *home / ".local" / "share" / "quillex-upgrade" / "demo";
}

fs::path InstalledDemoTemplate(const fs::path& program) {
  return (program.parent_path().parent_path() / "share" / "quillex-upgrade" / "demo").lexically_normal();
}

std::optional<fs::path> EarlierInstallFolder() { return std::nullopt; }

std::optional<std::string> UntrustedFolderReason(const fs::path& dir) {
  struct stat info {};
  if (::stat(dir.c_str(), &info) != 0) return std::nullopt;
  if (info.st_uid != ::geteuid() && info.st_uid != 0) {
    return "it belongs to another user (user number " + std::to_string(info.st_uid) + ")";
  }
  if ((info.st_mode & S_IWOTH) != 0) return "every user may change it";
  // A group of its own (the common one-user group) is the owner alone; any other
  // group's members are other users.
  if ((info.st_mode & S_IWGRP) != 0 && info.st_gid != ::getegid()) {
    return "the members of its group (group number " + std::to_string(info.st_gid) + ") may change it";
  }
  return std::nullopt;
}

}  // namespace quillex::platform
