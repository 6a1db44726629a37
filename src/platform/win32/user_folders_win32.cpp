/*
 * Locates the program and its folders on Windows, and judges whether users other than the caller
 * could change a given folder. Locations are built from the shell's known folders, the system
 * drive or the program's own path; none of them is created here. The access checks share one
 * routine that reads a single object's access list: the folder check applies it to a folder and
 * its parent, and the tree check adds the entries inside. A text returned by these checks is a
 * reason for distrust, worded to be joined into a longer sentence.
 */
#include <windows.h>
#include <shlobj.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "platform/user_folders.h"
#include "platform/win32/Utf16.h"

namespace quillex::platform {

namespace fs = std::filesystem;

namespace {

// The buffer is released on the failure path too, as the shell function requires; CoTaskMemFree
// accepts null. The text must be copied into the path before that.
std::optional<fs::path> KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR text = nullptr;
  std::optional<fs::path> folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &text)) && text != nullptr) {
    folder = fs::path(std::wstring(text));
  }
  ::CoTaskMemFree(text);
  return folder;
}

}  // namespace

std::optional<fs::path> ProgramFile() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return std::nullopt;
    // A result equal to the buffer size means the name was cut, so only a shorter one is complete.
    // The buffer grows from 260 to 520 to 1040 characters and so on until the name fits.
    if (length < name.size()) {
      name.resize(length);
      return fs::path(name);
    }
    name.resize(name.size() * 2);
  }
}

std::optional<fs::path> UserWorkFolder() {
  const auto documents = KnownFolder(FOLDERID_Documents);
  if (!documents) return std::nullopt;
  return *documents / L"Quillex Upgrade";
}

std::optional<fs::path> UserDemoFolder() {
  const auto local = KnownFolder(FOLDERID_LocalAppData);
  if (!local) return std::nullopt;
  return *local / L"Quillex Upgrade" / L"Demo";
}

// Only inside the program's own folder, which the installer makes changeable by
// administrators alone; never a folder above it.
fs::path InstalledDemoTemplate(const fs::path& program) { return program.parent_path() / L"Demo"; }

std::optional<fs::path> EarlierInstallFolder() {
  wchar_t drive[MAX_PATH] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"SystemDrive", drive, MAX_PATH);
  // The call gives 0 when the variable is unset and the needed size when the buffer is too small;
  // both cases fall back to C:.
  const std::wstring root = length > 0 && length < MAX_PATH ? std::wstring(drive, length) : std::wstring(L"C:");
  // The variable holds a bare drive such as D:, so the backslash matters: without it the path
  // would be relative to that drive's current directory.
  return fs::path(root + L"\\Quillex Upgrade");
}

std::string_view CommandInterpreterSigns() { return "%!^"; }

bool IsInstalledProgram(const fs::path& program) {
  // The error code keeps the lookup from throwing; a failed lookup reads as not installed.
  std::error_code error;
  return fs::is_directory(InstalledDemoTemplate(program), error);
}

namespace {

// The groups that stand for users other than the caller on every Windows system.
struct WideGroup {
  WELL_KNOWN_SID_TYPE type;
  const char* name;
};
// Groups are matched by SID, because their account names vary with the Windows language; the names
// here only go into the message.
constexpr WideGroup WideGroups[] = {
    {WinWorldSid, "Everyone"},
    {WinBuiltinUsersSid, "Users"},
    {WinAuthenticatedUserSid, "Authenticated Users"},
};

// Rights that change a folder's contents or a file, or its access list.
constexpr ACCESS_MASK ChangingRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD |
                                       FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                       GENERIC_ALL;

std::optional<std::string> WideGroupMayChange(const fs::path& path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring name = path.wstring();
  // The returned list points into the descriptor, so the descriptor alone is freed, and not before
  // the last entry has been looked at.
  if (::GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
    return std::nullopt;  // cannot be examined
  }
  std::optional<std::string> reason;
  // On Windows a null list grants everyone full access. An empty list is the opposite: it grants
  // nobody anything, and the loop below finds no entry in it.
  if (dacl == nullptr) {
    reason = "it has no access list, so every user may change it";
  } else {
    for (DWORD i = 0; i < dacl->AceCount && !reason; ++i) {
      void* ace = nullptr;
      if (!::GetAce(dacl, i, &ace)) continue;
      const auto* header = static_cast<const ACE_HEADER*>(ace);
      // The cast below fits only the plain allow entry's layout, so other types must be passed
      // over first. An inherit-only entry applies to children, not to this object.
      if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
      const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
      // One changing right is enough. A read-and-execute mask of 0x1200A9 shares no bit with
      // ChangingRights and is skipped, while a modify mask of 0x1301BF shares 0x10116 and goes on
      // to the group test.
      if ((allowed->Mask & ChangingRights) == 0) continue;
      PSID sid = const_cast<DWORD*>(&allowed->SidStart);
      for (const WideGroup& group : WideGroups) {
        BYTE buffer[SECURITY_MAX_SID_SIZE];
        // The call overwrites size with the length used, so it is set afresh for each group.
        DWORD size = sizeof buffer;
        if (::CreateWellKnownSid(group.type, nullptr, buffer, &size) && ::EqualSid(sid, buffer)) {
          reason = std::string("it may be changed by ") + group.name;
          break;
        }
      }
    }
  }
  ::LocalFree(descriptor);
  return reason;
}

}  // namespace

std::optional<std::string> UntrustedFolderReason(const fs::path& dir) {
  std::error_code error;
  if (!fs::exists(dir, error)) return std::nullopt;
  if (auto reason = WideGroupMayChange(dir)) return reason;
  // Whoever may change the folder that holds it may put another in its place.
  const fs::path above = dir.parent_path();
  // A root is its own parent, and for C:\Work the parent is the root, so both end here. For
  // C:\Work\Demo, C:\Work is examined as well.
  if (above == dir || above == dir.root_path()) return std::nullopt;
  if (auto reason = WideGroupMayChange(above)) {
    // The reason begins with "it", which completes the phrase: the folder "C:\Work" above it may
    // be changed by Users.
    return "the folder \"" + win32::Narrow(above.wstring()) + "\" above " + *reason;
  }
  return std::nullopt;
}

// A folder that does not exist passes the folder check but fails to open for listing, so here it
// yields a reason. Directory links are reported as entries but not followed.
std::optional<std::string> UntrustedTreeReason(const fs::path& dir) {
  if (auto reason = UntrustedFolderReason(dir)) return reason;
  std::error_code error;
  fs::recursive_directory_iterator entries(dir, fs::directory_options::none, error);
  if (error) return "it cannot be read (" + error.message() + ")";
  for (const fs::directory_entry& entry : entries) {
    if (auto reason = WideGroupMayChange(entry.path())) return "\"" + win32::Narrow(entry.path().wstring()) + "\" in it: " + *reason;
  }
  return std::nullopt;
}

}  // namespace quillex::platform
