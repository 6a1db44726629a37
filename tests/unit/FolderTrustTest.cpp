// Whom the utility trusts with the folders it runs tools from and writes records to:
// the Kernel, Tool and Reports folders examined through links and up to the root, group
// rights counted, the demo template taken only when it is the installer's alone, and no
// record appended through a link.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "core/DemoMark.h"
#include "jobs/JobRecord.h"
#include "platform/user_folders.h"
#include "support/TestSupport.h"
#include "workfolder/WorkFolder.h"

#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// RefusedPathCharacters takes a path and the set of signs to refuse, and returns the problem's
// text or nothing. For C:/qtest/a%b!c^d and the set %!^ the text contains "holds % ! ^,". The
// comma is part of the search, so a row also fails when a further sign is named after the expected
// ones. The path a%OS%b has two percent signs, but the sign is named once.
TEST(FolderTrustTest, APathHoldingTheInterpretersSignsIsRefusedNamingThem) {
  const struct {
    const char* folder;
    const char* named;  // nullptr: accepted
  } cases[] = {
      {"C:/qtest/a%OS%b", "holds %,"},
      {"C:/qtest/bang!x", "holds !,"},
      {"C:/qtest/up^arrow", "holds ^,"},
      {"C:/qtest/a%b!c^d", "holds % ! ^,"},
      {"C:/qtest/plain (1) & co", nullptr},
  };
  for (const auto& c : cases) {
    const auto problem = RefusedPathCharacters(fs::path(c.folder), "%!^");
    // The accepted row has blanks, parentheses and & in its path, none of which is in the set. It
    // leaves the loop body here because there is no text to read.
    if (c.named == nullptr) {
      EXPECT_FALSE(problem.has_value()) << c.folder;
      continue;
    }
    ASSERT_TRUE(problem.has_value()) << c.folder;
    EXPECT_NE(problem->find(c.named), std::string::npos) << *problem;
    // The whole path must stand in the text in quotation marks, spelled as it was given.
    EXPECT_NE(problem->find(std::string("\"") + c.folder + "\""), std::string::npos) << *problem;
  }
  // Where the interpreter runs no tool, every character is a folder name's own.
  EXPECT_FALSE(RefusedPathCharacters(fs::path("a%OS%b"), "").has_value());
}

#ifdef _WIN32
// Gives Everyone every right to `path`; false when the file system keeps no access list.
bool LetEveryoneChange(const fs::path& path) {
  // Must stay alive until SetEntriesInAclW has run: the trustee keeps a pointer to these bytes,
  // not a copy.
  BYTE sid[SECURITY_MAX_SID_SIZE];
  // Holds the buffer's size going in and the size used coming out.
  DWORD size = sizeof sid;
  if (!::CreateWellKnownSid(WinWorldSid, nullptr, sid, &size)) return false;
  EXPLICIT_ACCESS_W access{};
  access.grfAccessPermissions = GENERIC_ALL;
  // GRANT_ACCESS merges with the entries already in the list instead of replacing them, so the
  // test's user keeps the rights it had.
  access.grfAccessMode = GRANT_ACCESS;
  // Folders and files below the path inherit the entry too.
  access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  ::BuildTrusteeWithSidW(&access.Trustee, sid);
  // After the call this points into the descriptor's memory, so it is not freed on its own and
  // must not be used once the descriptor is freed.
  PACL old = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const std::wstring name = path.wstring();
  if (::GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &old,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  PACL changed = nullptr;
  // The second call runs only if the merged list was made. If it was not, changed is still null,
  // which LocalFree accepts, so the clean-up below serves both outcomes. The const_cast is needed
  // because the function takes a non-const name.
  bool done = ::SetEntriesInAclW(1, &access, old, &changed) == ERROR_SUCCESS &&
              ::SetNamedSecurityInfoW(const_cast<wchar_t*>(name.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, changed, nullptr) == ERROR_SUCCESS;
  ::LocalFree(changed);
  ::LocalFree(descriptor);
  return done;
}

// The first check is the starting point: the folder gives no warning until Kernel's list is
// changed. Reports is not made, so it also shows that a missing Reports folder brings no warning.
TEST(FolderTrustTest, AWorkFolderEveryoneMayChangeIsWarnedAbout) {
  TempDir dir;
  fs::create_directories(dir.path() / "Kernel");
  fs::create_directories(dir.path() / "Tool");
  EXPECT_EQ(FolderTrustWarning(dir.path()), "");
  if (!LetEveryoneChange(dir.path() / "Kernel")) GTEST_SKIP() << "the file system keeps no access lists";
  const std::string warning = FolderTrustWarning(dir.path());
  EXPECT_NE(warning.find("The Kernel folder in"), std::string::npos) << warning;
  EXPECT_NE(warning.find("may be changed by Everyone"), std::string::npos) << warning;
}

// Under Windows the refusal comes before any tool can run: at the choice of the folder.
TEST(FolderTrustTest, AWindowsFolderWithTheInterpretersSignsIsNotWorkedIn) {
  TempDir root;
  for (const char* name : {"a%OS%b", "bang!x", "up^arrow"}) {
    const fs::path folder = root.path() / name;
    fs::create_directories(folder / "Kernel");
    WorkPlaces places;
    places.currentDir = folder;
    const WorkFolderChoice choice = ChooseWorkFolder({}, places);
    EXPECT_FALSE(choice.usable) << name;
    EXPECT_NE(choice.problem.find("can't be worked in"), std::string::npos) << choice.problem;
  }
}
#endif

// The identity is found wherever it lies in the tool file, across the pieces it is read
// in too, and a file that holds only part of it is not taken for the simulator.
TEST(FolderTrustTest, TheSimulatorsIdentityIsFoundAnywhereInTheToolFile) {
  const std::string identity(SimulatorIdentity);
  const std::size_t size = 300 * 1024;
  struct Case {
    std::size_t at;
    bool whole;
  };
  const Case cases[] = {{0, true},          {4096 - 7, true},  {65536 - 20, true}, {65536 - 1, true},
                        {131072 - 30, true}, {size - identity.size(), true}, {65536 - 20, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    TempDir folder;
    fs::create_directories(folder.path() / "Kernel");
    std::string bytes(size, 'q');
    const std::string piece = c.whole ? identity : identity.substr(0, identity.size() - 1) + "#";
    bytes.replace(c.at, piece.size(), piece);
    test::WriteFile(folder.path() / "Kernel" / "read.exe", bytes);
    EXPECT_EQ(IdentifyKernel(folder.path()).simulatedTools, c.whole);
  }
}

#ifndef _WIN32

// chmod sets the mode exactly, whatever the umask, and follows links. A failed ASSERT leaves only
// this helper: the failure is recorded and the caller goes on.
void Mode(const fs::path& path, mode_t mode) { ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path; }
// lchown changes a link itself and not what it leads to, so the rows pass the real folder. Giving
// a folder to another user needs root.
void Owner(const fs::path& path, uid_t user, gid_t group) {
  ASSERT_EQ(::lchown(path.c_str(), user, group), 0) << path;
}

// A work folder with its three parts, each 0755, in a private folder of the test's.
struct Work {
  TempDir root;
  fs::path folder() const { return root.path() / "work"; }
  Work() {
    for (const char* part : {"Kernel", "Tool", "Reports"}) fs::create_directories(folder() / part);
    // The modes are set after the folders are made because the umask shapes what
    // create_directories makes: with 002 they would be 0775, which the group may write. The
    // folders above count in the warning too, hence the two calls that follow.
    for (const char* part : {"Kernel", "Tool", "Reports"}) Mode(folder() / part, 0755);
    Mode(folder(), 0755);
    Mode(root.path(), 0755);
  }
  // Replaces `part` with a link to a folder `elsewhere` (made here) and returns it.
  fs::path LinkAway(const char* part, const fs::path& elsewhere) {
    // Works only while the part is still empty, as fs::remove throws for a folder with content.
    fs::remove(folder() / part);
    // This may make the parent as well, whose mode is then up to the umask; only the folder itself
    // is set to 0755 here.
    fs::create_directories(elsewhere);
    Mode(elsewhere, 0755);
    fs::create_directory_symlink(elsewhere, folder() / part);
    return elsewhere;
  }
};

// Each row starts from a work folder that gives no warning, as the first row shows, and makes the
// change it is named for, so the words found in the warning come from that change.
TEST(FolderTrustTest, LinksGroupsAndFoldersAboveAreCounted) {
  const bool root = ::geteuid() == 0;  // only the administrator can give a folder away
  const struct Case {
    const char* name;
    bool needsRoot;
    std::function<void(Work&)> setUp;
    std::vector<std::string> said;  // empty: no warning
  } cases[] = {
      {"the user's own folders", false, [](Work&) {}, {}},
      {"Kernel anyone may change", false, [](Work& w) { Mode(w.folder() / "Kernel", 0777); },
       {"The Kernel folder in", "may be changed by every user"}},
      {"Tool anyone may change", false, [](Work& w) { Mode(w.folder() / "Tool", 0777); },
       {"The Tool folder in", "every user"}},
      {"Reports anyone may change", false, [](Work& w) { Mode(w.folder() / "Reports", 0757); },
       {"The Reports folder in", "every user"}},
      {"the work folder above Kernel anyone may change", false, [](Work& w) { Mode(w.folder(), 0777); },
       {"The Kernel folder in", "above it may be changed by every user"}},
      {"Kernel a link into a folder anyone may change", false,
       [](Work& w) {
         // The link's target stays at 0755 and only the folder holding it is opened. That is
         // enough for a warning, because whoever may write there can put another folder in the
         // target's place.
         const fs::path away = w.LinkAway("Kernel", w.root.path() / "shared" / "kernel");
         Mode(away.parent_path(), 0777);
       },
       {"The Kernel folder in", "a link to", "above that may be changed by every user"}},
      {"Kernel a link into another user's folder", true,
       [](Work& w) { Owner(w.LinkAway("Kernel", w.root.path() / "bob" / "kernel"), 4242, 4242); },
       {"The Kernel folder in", "a link to", "belongs to another user (user number 4242)"}},
      {"Kernel writable by a group with others in it", true,
       [](Work& w) {
         // The row runs only as root, so user 0 is the test's own user and the owner gives no
         // cause for a warning. What counts is the foreign group together with its write bit in
         // 0775.
         Owner(w.folder() / "Kernel", 0, 4243);
         Mode(w.folder() / "Kernel", 0775);
       },
       {"The Kernel folder in", "members of its group (group number 4243)"}},
      {"Reports a link to the user's own folder below a sticky shared one", false,
       [](Work& w) {
         // In a sticky folder, the leading 1 in 01777, an entry can be renamed or removed only by
         // its owner, the folder's owner or root. Others may add files there but can't replace the
         // user's own folder, so no warning is expected.
         const fs::path away = w.LinkAway("Reports", w.root.path() / "tmp" / "reports");
         Mode(away.parent_path(), 01777);
       },
       {}},
      {"Reports a link to another user's folder below a sticky shared one", true,
       [](Work& w) {
         const fs::path away = w.LinkAway("Reports", w.root.path() / "tmp" / "reports");
         Mode(away.parent_path(), 01777);
         // The sticky bit protects an entry for its owner, and here the owner is somebody else, so
         // the same layout now gives a warning.
         Owner(away, 4242, 4242);
       },
       {"The Reports folder in", "belongs to another user"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // Without root the change of owner would fail, so these rows are passed over silently; a full
    // check needs a run as root.
    if (row.needsRoot && !root) continue;
    // Made anew for each row, so that modes and links do not carry over to the next.
    Work work;
    row.setUp(work);
    const std::string warning = FolderTrustWarning(work.folder());
    if (row.said.empty()) {
      EXPECT_EQ(warning, "");
    }
    // Each phrase must be in the warning, but their order is not checked.
    for (const std::string& words : row.said) EXPECT_NE(warning.find(words), std::string::npos) << warning;
    // The start says it too, and the folder is still used.
    WorkPlaces places;
    places.currentDir = work.folder();
    const WorkFolderChoice choice = ChooseWorkFolder({}, places);
    EXPECT_TRUE(choice.usable);
    // The choice carries the same text word for word, and a warning alone does not make the folder
    // unusable.
    EXPECT_EQ(choice.untrusted, warning);
  }
}

// The link leads to an existing file that the test's user may write, so an append that followed it
// would succeed. The refusal therefore has to come from noticing the link itself.
TEST(FolderTrustTest, AJobsFileThatIsALinkGetsNoRecord) {
  TempDir dir;
  fs::create_directories(dir.path() / "Reports");
  test::WriteFile(dir.path() / "bashrc", "alias ls='ls -F'\n");
  fs::create_symlink(dir.path() / "bashrc", dir.path() / "Reports" / "jobs.csv");
  JobRecord record;
  record.command = "Get Version";
  const auto problem = AppendJobRecord(dir.path(), record);
  ASSERT_TRUE(problem.has_value());
  EXPECT_NE(problem->find("link"), std::string::npos) << *problem;
  // The whole content is compared, so one added line would show.
  EXPECT_EQ(test::ReadFile(dir.path() / "bashrc"), "alias ls='ls -F'\n");
}

// The template as the package lays it out: Kernel with a tool that is a link to the
// program, and the mark.
struct Template {
  TempDir root;
  fs::path dir() const { return root.path() / "share" / "demo"; }
  fs::path program() const { return root.path() / "bin" / "sim"; }
  Template() {
    test::WriteFile(program(), "program");
    test::WriteFile(dir() / "Kernel" / "simulated-targets.txt", "simulated");
    // The target is relative to the link's own folder: three steps up from share/demo/Kernel is
    // the root, and from there bin/sim is the program.
    fs::create_symlink("../../../bin/sim", dir() / "Kernel" / "version.bat");
    // Each folder on the way to the template and to the program gets 0755, so a umask that leaves
    // the group's write bit can't spoil the row that expects the template to be taken.
    for (const fs::path& path : {root.path(), root.path() / "share", dir(), dir() / "Kernel", root.path() / "bin"}) {
      Mode(path, 0755);
    }
    Mode(program(), 0755);
  }
  WorkPlaces Places() const {
    WorkPlaces places;
    places.currentDir = root.path();
    places.demoTemplate = dir();
    // Does not exist yet, so a choice that succeeds has to make it and one that is refused must
    // leave it absent.
    places.userDemoFolder = root.path() / "home" / "demo";
    places.lockFile = root.path() / "home" / "making.lock";
    return places;
  }
};

// The program row leaves each folder at 0755 and opens only the file that version.bat leads to.
// The expected text names bin/sim, so the check has to follow the links inside the template to
// their ends.
TEST(FolderTrustTest, TheDemoIsCopiedOnlyFromATemplateNobodyElseCanChange) {
  const struct Case {
    const char* name;
    std::function<void(const Template&)> setUp;
    const char* said;  // nullptr: taken
  } cases[] = {
      {"the installer's alone", [](const Template&) {}, nullptr},
      {"its Kernel anyone may change", [](const Template& t) { Mode(t.dir() / "Kernel", 0777); },
       "may be changed by every user"},
      {"the program its tools lead to anyone may change", [](const Template& t) { Mode(t.program(), 0757); },
       "bin/sim\" in it may be changed by every user"},
      {"the folder above it anyone may change (a copy unpacked in a shared folder)",
       [](const Template& t) { Mode(t.dir().parent_path(), 0777); }, "above it may be changed by every user"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    Template made;
    row.setUp(made);
    // No folder is named and the demo is asked for.
    const WorkFolderChoice choice = ChooseWorkFolder(WorkRequest{std::nullopt, true}, made.Places());
    if (row.said == nullptr) {
      EXPECT_TRUE(choice.usable) << choice.problem;
      EXPECT_TRUE(choice.madeDemoFolder);
      continue;
    }
    EXPECT_FALSE(choice.usable);
    EXPECT_NE(choice.problem.find("The demo is not copied from"), std::string::npos) << choice.problem;
    EXPECT_NE(choice.problem.find(row.said), std::string::npos) << choice.problem;
    EXPECT_FALSE(fs::exists(made.Places().userDemoFolder.value()));
  }
}

TEST(FolderTrustTest, TheDemoTemplateIsTheBuildsNeverOneBesideTheProgram) {
  TempDir copy;  // a copy of the program unpacked anywhere
  const fs::path program = copy.path() / "bin" / "quillex-upgrade";
  const fs::path besideIt = copy.path() / "share" / "quillex-upgrade" / "demo";
  fs::create_directories(besideIt / "Kernel");
  EXPECT_NE(platform::InstalledDemoTemplate(program), besideIt);
  // Two unrelated program paths give the same answer, so the template's place does not depend on
  // where the program lies.
  EXPECT_EQ(platform::InstalledDemoTemplate(program), platform::InstalledDemoTemplate("/elsewhere/bin/x"));
  EXPECT_FALSE(platform::IsInstalledProgram(program));
}

// The simulator's own demo is known for what it is: its --identify line is the one the
// program looks for, and it lies in the program file that the demo's read.exe leads to.
TEST(FolderTrustTest, TheSimulatorsDemoIsKnownByItsIdentity) {
  // The inner quotation marks keep a simulator path with blanks in one piece for the shell.
  std::FILE* answer = ::popen("\"" QUILLEX_SIM "\" --identify", "r");
  ASSERT_NE(answer, nullptr);
  char line[256] = {};
  // The result is kept and asserted only after pclose, so the stream is closed even when nothing
  // was read.
  const bool read = std::fgets(line, sizeof line, answer) != nullptr;
  EXPECT_EQ(::pclose(answer), 0);
  ASSERT_TRUE(read);
  // fgets keeps the line's newline, hence the one added to the expected text.
  EXPECT_EQ(std::string(line), std::string(SimulatorIdentity) + "\n");

  TempDir demo;
  ASSERT_EQ(std::system(("\"" QUILLEX_SIM "\" make-demo \"" + demo.path().string() + "\" >/dev/null").c_str()), 0);
  KernelIdentity identity = IdentifyKernel(demo.path());
  EXPECT_TRUE(identity.marked);
  EXPECT_TRUE(identity.simulatedTools);
  EXPECT_EQ(identity.Mismatch(), "");
  // With the mark gone the tools are still recognised as simulated, so mark and tools no longer
  // agree and Mismatch has something to say.
  fs::remove(demo.path() / "Kernel" / std::string(SimulatedKernelMark));
  identity = IdentifyKernel(demo.path());
  EXPECT_TRUE(identity.simulatedTools);
  EXPECT_NE(identity.Mismatch(), "");
}

#endif

}  // namespace
}  // namespace quillex
