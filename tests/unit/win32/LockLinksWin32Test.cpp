// Windows: the folder lock against a lock file that is another name for something else: a
// symbolic link (to a file, or to nowhere), a junction to another folder, a second hard
// link. The lock never follows a link or a junction and never writes through another name.
//
// Wine 8 reports success for CreateSymbolicLinkW but makes nothing, and refuses junctions
// (FSCTL_SET_REPARSE_POINT is not supported): those cases skip there, saying so, and run
// on Windows. Hard links Wine makes.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/PathText.h"
#include "jobs/FolderLock.h"
#include "support/TestSupport.h"

namespace quillex {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

struct Folder {
  TempDir dir;
  fs::path kernel = dir.path() / "Kernel";
  fs::path lockFile = FolderLock::FilePath(dir.path());
  Folder() { fs::create_directories(kernel); }
};

std::string ErrorText(DWORD code) { return "error " + std::to_string(code); }

// Empty when `link` is now a reparse point; else why the system made none.
std::string Reparse(const fs::path& link) {
  const DWORD attributes = ::GetFileAttributesW(link.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return "the system reported a link made, but there is none";
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return "the system made a plain file or folder, not a link";
  return {};
}

std::string MakeSymbolicLink(const fs::path& link, const fs::path& target, bool folder) {
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (folder) flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(), flags)) {
    return "no symbolic link can be made here (" + ErrorText(::GetLastError()) +
           "; Windows needs developer mode or the right to make links)";
  }
  return Reparse(link);
}

// A junction (a mount point) at `link`, an empty folder made for it, leading to `target`.
std::string MakeJunction(const fs::path& link, const fs::path& target) {
  fs::create_directory(link);
  HANDLE folder = ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return "the junction's folder cannot be opened: " + ErrorText(::GetLastError());
  // REPARSE_DATA_BUFFER's mount point form: tag, data length, a reserved word, then the
  // substitute name (\??\C:\...) and the print name, each ending in a NUL.
  const std::wstring substitute = L"\\??\\" + target.wstring();
  const std::wstring print = target.wstring();
  const auto nameBytes = [](const std::wstring& name) { return static_cast<WORD>(name.size() * sizeof(wchar_t)); };
  const WORD pathBytes = static_cast<WORD>(nameBytes(substitute) + sizeof(wchar_t) + nameBytes(print) + sizeof(wchar_t));
  const WORD dataBytes = static_cast<WORD>(4 * sizeof(WORD) + pathBytes);
  std::vector<unsigned char> buffer(8 + dataBytes, 0);
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  const WORD header[6] = {dataBytes, 0, 0, nameBytes(substitute),
                          static_cast<WORD>(nameBytes(substitute) + sizeof(wchar_t)), nameBytes(print)};
  std::memcpy(buffer.data(), &tag, sizeof tag);
  std::memcpy(buffer.data() + 4, header, sizeof header);
  std::memcpy(buffer.data() + 16, substitute.data(), nameBytes(substitute));
  std::memcpy(buffer.data() + 16 + nameBytes(substitute) + sizeof(wchar_t), print.data(), nameBytes(print));
  DWORD returned = 0;
  const BOOL made = ::DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                      nullptr, 0, &returned, nullptr);
  const DWORD code = ::GetLastError();
  ::CloseHandle(folder);
  if (!made) return "no junction can be made here (FSCTL_SET_REPARSE_POINT: " + ErrorText(code) + ")";
  return Reparse(link);
}

TEST(LockLinksWin32Test, ALinkOrJunctionAsTheLockFileIsRefusedAndNothingIsWrittenThroughIt) {
  struct Case {
    const char* name;
    // Puts the link in place; empty, or why this system cannot make it.
    std::function<std::string(Folder&)> arrange;
  };
  const Case cases[] = {
      {"a symbolic link to another file",
       [](Folder& f) { return MakeSymbolicLink(f.lockFile, f.dir.path() / "victim.txt", false); }},
      {"a symbolic link to nowhere",
       [](Folder& f) { return MakeSymbolicLink(f.lockFile, f.dir.path() / "made.txt", false); }},
      {"a folder symbolic link to another folder",
       [](Folder& f) { return MakeSymbolicLink(f.lockFile, f.dir.path() / "elsewhere", true); }},
      {"a junction to another folder", [](Folder& f) { return MakeJunction(f.lockFile, f.dir.path() / "elsewhere"); }},
  };
  std::vector<std::string> notMade;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    WriteFile(folder.dir.path() / "victim.txt", "precious\r\n");
    fs::create_directory(folder.dir.path() / "elsewhere");
    if (const std::string why = c.arrange(folder); !why.empty()) {
      notMade.push_back(std::string(c.name) + ": " + why);
      continue;
    }

    FolderLock::Refusal refusal;
    EXPECT_EQ(FolderLock::Take(folder.dir.path(), refusal), nullptr);
    EXPECT_FALSE(refusal.busy);
    // The box names the file and the reason.
    EXPECT_EQ(refusal.text.rfind("Can't lock " + PathText(folder.lockFile) + ": ", 0), 0u) << refusal.text;

    EXPECT_EQ(ReadFile(folder.dir.path() / "victim.txt"), "precious\r\n");
    EXPECT_FALSE(fs::exists(folder.dir.path() / "made.txt"));
    EXPECT_TRUE(fs::is_empty(folder.dir.path() / "elsewhere"));
  }
  if (notMade.size() == std::size(cases)) {
    std::string reasons;
    for (const std::string& why : notMade) reasons += "\n  " + why;
    GTEST_SKIP() << "this system makes no links or junctions, so no case ran:" << reasons;
  }
  for (const std::string& why : notMade) std::printf("not run: %s\n", why.c_str());
}

// A second hard link of the lock file may be any file of the user's: it is locked, but the
// holder's name is never written into it.
TEST(LockLinksWin32Test, AHardLinkedLockFileIsLockedButNotWritten) {
  Folder folder;
  WriteFile(folder.dir.path() / "victim.txt", "precious\r\n");
  ASSERT_TRUE(::CreateHardLinkW(folder.lockFile.c_str(), (folder.dir.path() / "victim.txt").c_str(), nullptr))
      << ErrorText(::GetLastError());

  FolderLock::Refusal refusal;
  const auto first = FolderLock::Take(folder.dir.path(), refusal);
  ASSERT_NE(first, nullptr) << refusal.text;
  ASSERT_TRUE(first->held());
  EXPECT_EQ(FolderLock::Take(folder.dir.path(), refusal), nullptr);
  EXPECT_TRUE(refusal.busy);
  EXPECT_EQ(ReadFile(folder.dir.path() / "victim.txt"), "precious\r\n");
}

}  // namespace
}  // namespace quillex
