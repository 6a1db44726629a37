#include <windows.h>

#include "platform/files.h"

namespace quillex::platform {

namespace {

// The attributes the system reports for `path`, or INVALID_FILE_ATTRIBUTES.
DWORD AttributesOf(const std::filesystem::path& path) { return ::GetFileAttributesW(path.c_str()); }

}  // namespace

bool FileExists(const std::filesystem::path& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsDirectory(const std::filesystem::path& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CanEnterDirectory(const std::filesystem::path& path) {
  if (!IsDirectory(path)) return false;
  // Opening the folder for traversal is what a child started in it needs; a folder whose
  // access rules refuse that cannot be a working directory.
  HANDLE folder = ::CreateFileW(path.c_str(), FILE_TRAVERSE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(folder);
  return true;
}

}  // namespace quillex::platform
