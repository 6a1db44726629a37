#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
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

fs::path InstalledDemoTemplate(const fs::path&) { return fs::path(QUILLEX_INSTALL_DEMO); }

bool IsInstalledProgram(const fs::path& program) {
  std::error_code error;
  return fs::equivalent(program.parent_path(), fs::path(QUILLEX_INSTALL_BINDIR), error) && !error;
}

std::optional<fs::path> EarlierInstallFolder() { return std::nullopt; }

std::string_view CommandInterpreterSigns() { return {}; }

namespace {

// Users who count as the caller: the caller and the system's administrator.
bool Trusted(uid_t owner) { return owner == ::geteuid() || owner == 0; }

// A group whose only member can be the caller: the one-user group named after the caller
// (the common "user private group"), with no other member listed. Any other group,
// the caller's own primary group included, may hold other users.
bool GroupIsCallersAlone(gid_t gid) {
  const struct passwd* user = ::getpwuid(::geteuid());
  if (user == nullptr) return false;
  const std::string name = user->pw_name;
  const struct group* entry = ::getgrgid(gid);
  if (entry == nullptr || name != entry->gr_name) return false;
  for (char** member = entry->gr_mem; member != nullptr && *member != nullptr; ++member) {
    if (name != *member) return false;
  }
  return true;
}

// Who besides the caller may change the entry `info` describes, as the end of a sentence
// ("... may be changed by every user"); nullopt when nobody may.
std::optional<std::string> OthersWhoMayChange(const struct stat& info) {
  if (!Trusted(info.st_uid)) return "belongs to another user (user number " + std::to_string(info.st_uid) + ")";
  if ((info.st_mode & S_IWOTH) != 0) return "may be changed by every user";
  if ((info.st_mode & S_IWGRP) != 0 && !GroupIsCallersAlone(info.st_gid)) {
    return "may be changed by the members of its group (group number " + std::to_string(info.st_gid) + ")";
  }
  return std::nullopt;
}

// A folder above: its owner matters, and its write permission unless the sticky bit keeps
// others from renaming `below`, which the caller or the system owns.
std::optional<std::string> OthersWhoMayReplace(const struct stat& above, const struct stat& below) {
  if (!Trusted(above.st_uid)) return OthersWhoMayChange(above);
  if ((above.st_mode & S_ISVTX) != 0 && Trusted(below.st_uid)) return std::nullopt;
  return OthersWhoMayChange(above);
}

// `resolved` (no links left in it) and every folder above it. `link` is where a link led
// to it, said first ("it is a link to "/x", which ..."); empty when there was none.
std::optional<std::string> ResolvedFolderReason(const fs::path& resolved, const std::string& link) {
  struct stat info {};
  if (::stat(resolved.c_str(), &info) != 0) return std::nullopt;
  const std::string lead = link.empty() ? "" : "it is a link to \"" + link + "\", ";
  if (const auto who = OthersWhoMayChange(info)) return (link.empty() ? "it " : lead + "which ") + *who;
  fs::path below = resolved;
  struct stat belowInfo = info;
  for (fs::path above = below.parent_path(); above != below; below = above, above = above.parent_path()) {
    struct stat aboveInfo {};
    if (::stat(above.c_str(), &aboveInfo) != 0) return std::nullopt;
    if (const auto who = OthersWhoMayReplace(aboveInfo, belowInfo)) {
      return (link.empty() ? "" : lead + "and ") + "the folder \"" + above.string() + "\" above " +
             (link.empty() ? "it " : "that ") + *who;
    }
    belowInfo = aboveInfo;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> UntrustedFolderReason(const fs::path& dir) {
  struct stat info {};
  if (::lstat(dir.c_str(), &info) != 0) return std::nullopt;
  std::error_code error;
  const fs::path resolved = fs::canonical(dir, error);
  if (error) return std::nullopt;
  if (S_ISLNK(info.st_mode)) {
    // Whoever may change the folder holding the link may point it elsewhere.
    const fs::path holder = fs::canonical(dir.parent_path(), error);
    if (error) return std::nullopt;
    if (auto reason = ResolvedFolderReason(holder, {})) {
      return "it is a link kept in \"" + holder.string() + "\", which is not yours alone either: " + *reason;
    }
    return ResolvedFolderReason(resolved, resolved.string());
  }
  // A link further up leads elsewhere too: what matters is where the folder really lies.
  return ResolvedFolderReason(resolved, {});
}

std::optional<std::string> UntrustedTreeReason(const fs::path& dir) {
  if (auto reason = UntrustedFolderReason(dir)) return reason;
  std::error_code error;
  fs::recursive_directory_iterator entries(dir, fs::directory_options::none, error);
  if (error) return "it cannot be read (" + error.message() + ")";
  for (const fs::directory_entry& entry : entries) {
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0) return "\"" + entry.path().string() + "\" cannot be read";
    std::optional<std::string> who;
    std::string name = entry.path().string();
    if (S_ISLNK(info.st_mode)) {
      // What the link leads to runs as the demo's tools: it and its folders count.
      const fs::path target = fs::canonical(entry.path(), error);
      if (error) continue;  // a dangling link copies as one and runs nothing
      struct stat targetInfo {};
      if (::stat(target.c_str(), &targetInfo) != 0) continue;
      who = OthersWhoMayChange(targetInfo);
      if (!who) {
        if (auto above = UntrustedFolderReason(target.parent_path())) return "\"" + target.string() + "\": " + *above;
      }
      name = target.string();
    } else {
      who = OthersWhoMayChange(info);
    }
    if (who) return "\"" + name + "\" in it " + *who;
  }
  return std::nullopt;
}

}  // namespace quillex::platform
