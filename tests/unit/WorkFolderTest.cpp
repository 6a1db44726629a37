// Where the utility works: the choice between the current folder, --folder, the demo and
// an installed program's own work folder, and making those folders, once, whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/DemoMark.h"
#include "support/TestSupport.h"
#include "workfolder/WorkFolder.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Parent folders come first because an ofstream does not create them. Binary mode keeps "\n" as
// one byte on Windows too, and the temporary stream closes at the end of the statement, so the
// text is on disk before the next step.
void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A missing file reads as empty text, so comparing with a text that is not empty also proves that
// the file exists.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An installed program's places: a template laid out as the package's (a program in bin/,
// the demo in share/, whose Kernel tools are relative links to that program, and the
// simulator's mark), a current folder and a home of its own.
struct Machine {
  TempDir root;
  fs::path program() const { return root.path() / "usr" / "bin" / "tool-program"; }
  fs::path demoTemplate() const { return root.path() / "usr" / "share" / "demo"; }
  fs::path cwd() const { return root.path() / "elsewhere"; }
  // The constructor makes neither this folder nor the demo, nor even their parent "home". A first
  // start therefore has to create the whole path, and a later fs::exists on it shows that the code
  // under test made it.
  fs::path work() const { return root.path() / "home" / "Quillex Upgrade"; }
  fs::path demo() const { return root.path() / "home" / "data" / "demo"; }

  Machine() {
    fs::create_directories(cwd());
    Write(program(), "program " + std::string(SimulatorIdentity));  // the simulator, known by its identity
    Write(demoTemplate() / "Kernel" / "network.json", "template network");
    Write(demoTemplate() / "Kernel" / "simulated-targets.txt", "simulated");
#ifdef _WIN32
    Write(demoTemplate() / "Kernel" / "read.exe", "program " + std::string(SimulatorIdentity));  // copies on Windows
#else
    // A relative link resolves from the folder that holds it: from usr/share/demo/Kernel, three
    // steps up is usr, which gives usr/bin/tool-program. Copied word for word into
    // home/data/demo/Kernel it would point to home/bin/tool-program, which does not exist.
    fs::create_symlink("../../../bin/tool-program", demoTemplate() / "Kernel" / "read.exe");
#endif
    Write(demoTemplate() / "Tool" / "prm_Quillex5.inf", "model=Quillex5\n");
  }

  // With installed false only installedTemplate stays unset. demoTemplate is still given, which is
  // how a build tree can offer --demo without having a work folder of its own.
  WorkPlaces Places(bool installed = true) const {
    WorkPlaces places;
    places.currentDir = cwd();
    places.demoTemplate = demoTemplate();
    if (installed) places.installedTemplate = demoTemplate();
    places.userWorkFolder = work();
    places.userDemoFolder = demo();
    places.lockFile = root.path() / "home" / "data" / "making.lock";
    return places;
  }
};

WorkRequest Folder(const fs::path& dir) { return WorkRequest{dir, false}; }
WorkRequest Demo() { return WorkRequest{std::nullopt, true}; }

// Each row states which folder wins and whether it counts as the demo. The flags and the disk are
// then checked against the same expected word, so a folder that is made but not reported, or
// reported but not made, fails the row.
TEST(WorkFolderTest, ChoiceTable) {
  struct Case {
    const char* name;
    bool cwdHoldsKernel;
    bool installed;
    WorkRequest request;
    const char* expected;  // "cwd", "given", "work", "demo"
    bool demo;
  };
  const Case cases[] = {
      {"current folder with Kernel, as always", true, true, {}, "cwd", false},
      {"--folder wins over a Kernel here", true, true, Folder("given"), "given", false},
      {"--demo wins over a Kernel here", true, true, Demo(), "demo", true},
      {"installed, started elsewhere: the work folder", false, true, {}, "work", false},
      {"build tree, started elsewhere: the current folder", false, false, {}, "cwd", false},
      {"build tree with a template beside it: --demo", false, false, Demo(), "demo", true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // A new machine for each row, since a folder made by an earlier row would upset the checks for
    // what exists.
    Machine machine;
    if (row.cwdHoldsKernel) fs::create_directory(machine.cwd() / "Kernel");
    // The request holds just the relative name "given". It has to be resolved against
    // places.currentDir, because the test never changes the current folder of its own process.
    fs::create_directories(machine.cwd() / "given");
    const WorkFolderChoice choice = ChooseWorkFolder(row.request, machine.Places(row.installed));
    EXPECT_TRUE(choice.usable);
    EXPECT_EQ(choice.problem, "");
    const std::string expected = row.expected;
    // A folder given by --folder is expected in canonical form, with links in the path resolved.
    // The other three are expected exactly as the places spell them.
    const fs::path folder = expected == "cwd"     ? machine.cwd()
                            : expected == "given" ? fs::canonical(machine.cwd() / "given")
                            : expected == "work"  ? machine.work()
                                                  : machine.demo();
    EXPECT_EQ(choice.folder, folder);
    EXPECT_EQ(choice.demo, row.demo);
    EXPECT_EQ(choice.madeWorkFolder, expected == "work");
    EXPECT_EQ(choice.madeDemoFolder, expected == "demo");
    // Neither folder of the user's is made unless it is the one chosen; the demo never
    // by itself.
    EXPECT_EQ(fs::exists(machine.work()), expected == "work");
    EXPECT_EQ(fs::exists(machine.demo()), expected == "demo");
  }
}

TEST(WorkFolderTest, TheWorkFolderIsMadeEmptyOnceAndTheNextStartSaysNothing) {
  Machine machine;
  const WorkFolderChoice first = ChooseWorkFolder({}, machine.Places());
  ASSERT_TRUE(first.madeWorkFolder);
  for (const char* part : {"Kernel", "Tool", "Reports"}) {
    EXPECT_TRUE(fs::is_directory(machine.work() / part)) << part;
    EXPECT_TRUE(fs::is_empty(machine.work() / part)) << part;
  }
  const std::string notice = MadeWorkFolderNotice(first);
  EXPECT_NE(notice.find(machine.work().string()), std::string::npos) << notice;
  EXPECT_NE(notice.find("Kernel"), std::string::npos);
  EXPECT_NE(notice.find("prm_Quillex5.dat"), std::string::npos);

  // Something of the user's goes into the folder between the two starts, so that the second one
  // would be caught if it made the folder anew or emptied it.
  Write(machine.work() / "Kernel" / "version.bat", "the technician's tool");
  const WorkFolderChoice second = ChooseWorkFolder({}, machine.Places());
  EXPECT_FALSE(second.madeWorkFolder);
  EXPECT_EQ(second.folder, machine.work());
  EXPECT_FALSE(second.demo);
  EXPECT_EQ(Read(machine.work() / "Kernel" / "version.bat"), "the technician's tool");
}

TEST(WorkFolderTest, AnEarlierInstallsToolSetIsNamedOnlyWhileTheNewFolderHasNone) {
  Machine machine;
  WorkPlaces places = machine.Places();
  // Places() leaves earlierInstall unset, so this is the one test here in which an earlier tool
  // set can be named.
  places.earlierInstall = machine.root.path() / "Quillex Upgrade";
  Write(*places.earlierInstall / "Kernel" / "read.exe", "the old tools");

  const WorkFolderChoice choice = ChooseWorkFolder({}, places);
  ASSERT_TRUE(choice.earlierKernel);
  EXPECT_EQ(*choice.earlierKernel, *places.earlierInstall / "Kernel");
  EXPECT_NE(MadeWorkFolderNotice(choice).find((*places.earlierInstall / "Kernel").string()), std::string::npos);
  EXPECT_EQ(Read(*places.earlierInstall / "Kernel" / "read.exe"), "the old tools");  // nothing moved

  // Removing the work folder makes the next call a first start again. What differs from the call
  // above is then just the earlier Kernel, which exists but holds nothing.
  fs::remove_all(machine.work());
  fs::remove_all(*places.earlierInstall / "Kernel");
  fs::create_directories(*places.earlierInstall / "Kernel");  // left empty: nothing to name
  EXPECT_FALSE(ChooseWorkFolder({}, places).earlierKernel);
}

TEST(WorkFolderTest, TheDemoIsACopyWithWorkingLinksKeptAcrossStarts) {
  Machine machine;
  const WorkFolderChoice first = ChooseWorkFolder(Demo(), machine.Places());
  ASSERT_TRUE(first.madeDemoFolder);
  EXPECT_EQ(first.templateDir, machine.demoTemplate());
  EXPECT_EQ(Read(machine.demo() / "Tool" / "prm_Quillex5.inf"), "model=Quillex5\n");
#ifndef _WIN32
  // The copy has to stay a link and still reach the program from its new place. The equivalence
  // check follows the link, so one left dangling by an unchanged relative target would fail here.
  const fs::path tool = machine.demo() / "Kernel" / "read.exe";
  EXPECT_TRUE(fs::is_symlink(tool));  // the tool must see its own Kernel folder beside the link
  EXPECT_TRUE(fs::equivalent(tool, machine.program()));
#endif
  // Changes a copied file so that the two outcomes can be told apart: a second copy would bring
  // back "template network", while a kept demo still reads "flashed network".
  Write(machine.demo() / "Kernel" / "network.json", "flashed network");
  const WorkFolderChoice second = ChooseWorkFolder(Demo(), machine.Places());
  EXPECT_FALSE(second.madeDemoFolder);
  EXPECT_TRUE(second.demo);
  EXPECT_EQ(Read(machine.demo() / "Kernel" / "network.json"), "flashed network");
}

TEST(WorkFolderTest, ACopyCutShortIsNeitherTakenNorLeft) {
  Machine machine;
  fs::path leftover = machine.demo();
  // The += appends to the last name without a separator, so the leftover is a sibling called
  // "demo.partial-1-0" and not a folder inside the demo. The demo itself does not exist yet.
  leftover += ".partial-1-0";
  Write(leftover / "Kernel" / "half", "left by a start that was cut short");
  // Called directly, without ChooseWorkFolder. The checks below want the leftover gone and its
  // "half" file absent from the result, so the new copy may not simply carry on from what was
  // there.
  ASSERT_TRUE(MakeDemoFolder(machine.demo(), machine.demoTemplate(), machine.Places().lockFile));
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_FALSE(fs::exists(machine.demo() / "Kernel" / "half"));
  EXPECT_EQ(Read(machine.demo() / "Kernel" / "network.json"), "template network");
}

TEST(WorkFolderTest, WrongRequestsAreRefusedWithWhatWasWrong) {
  Machine machine;
  Write(machine.cwd() / "a-file", "not a folder");
  struct Case {
    const char* name;
    WorkRequest request;
    WorkPlaces places;
    const char* says;
  };
  // Starts from a build tree's places and takes the demo template away as well, which leaves
  // --demo nothing to copy.
  WorkPlaces noTemplate = machine.Places(false);
  noTemplate.demoTemplate.reset();
  // The last column is a piece of text the problem must contain, so that the user learns which
  // folder or option was refused. In the third row "." does exist, so it is the combination with
  // --demo that is refused.
  const Case cases[] = {
      {"--folder that is missing", Folder("missing"), machine.Places(), "missing"},
      {"--folder that is a file", Folder("a-file"), machine.Places(), "a-file"},
      {"--folder and --demo", WorkRequest{fs::path("."), true}, machine.Places(), "--demo"},
      {"--demo without a template", Demo(), noTemplate, "demo"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const WorkFolderChoice choice = ChooseWorkFolder(row.request, row.places);
    EXPECT_FALSE(choice.usable);
    EXPECT_NE(choice.problem.find(row.says), std::string::npos) << choice.problem;
  }
  // Two of the rows ask for the demo, and a refused request must not leave one behind.
  EXPECT_FALSE(fs::exists(machine.demo()));
}

// Unlike a wrong request, this failure keeps the choice usable: it falls back to the current
// folder and still fills in the problem. A caller that reads the problem only when usable is false
// would miss it.
TEST(WorkFolderTest, AWorkFolderThatCannotBeMadeLeavesTheCurrentFolder) {
  Machine machine;
  Write(machine.work(), "a file where the folder should be");
  const WorkFolderChoice choice = ChooseWorkFolder({}, machine.Places());
  EXPECT_TRUE(choice.usable);
  EXPECT_FALSE(choice.madeWorkFolder);
  EXPECT_EQ(choice.folder, machine.cwd());
  EXPECT_NE(choice.problem.find(machine.work().string()), std::string::npos) << choice.problem;
}

// Two first starts at once (the window and quillex-cli, say) each wait for the other's
// making step, so both find a whole folder and only one of them made it.
TEST(WorkFolderTest, TwoFirstStartsAtOnceBothEndWithAWholeFolder) {
  for (const bool demo : {false, true}) {
    SCOPED_TRACE(demo ? "demo" : "work folder");
    Machine machine;
    // A bigger template, so that one copy is still going while the other starts.
    for (int i = 0; i < 200; ++i) Write(machine.demoTemplate() / "Tool" / ("file" + std::to_string(i)), "x");
    const WorkPlaces places = machine.Places();
    // Sized before any thread starts, because each thread holds a reference to its own element and
    // a growing vector would move them. With one writer for each element, and the places only
    // read, no lock is needed here.
    std::vector<WorkFolderChoice> choices(4);
    std::vector<std::thread> starts;
    for (WorkFolderChoice& choice : choices) {
      starts.emplace_back([&choice, &places, demo] { choice = ChooseWorkFolder(WorkRequest{std::nullopt, demo}, places); });
    }
    // The results may be read only after every thread has been joined.
    for (std::thread& start : starts) start.join();
    int made = 0;
    for (const WorkFolderChoice& choice : choices) {
      EXPECT_TRUE(choice.usable) << choice.problem;
      EXPECT_EQ(choice.folder, demo ? machine.demo() : machine.work());
      // The conditional covers the whole "or", so a choice adds 1 if it made either folder. Over
      // the four starts the sum must be exactly 1.
      made += choice.madeWorkFolder || choice.madeDemoFolder ? 1 : 0;
    }
    EXPECT_EQ(made, 1);
    if (demo) {
      EXPECT_TRUE(fs::exists(machine.demo() / "Kernel" / "network.json"));
      // The loop above numbers its files from 0 to 199, so this is the last one written to the
      // template.
      EXPECT_TRUE(fs::exists(machine.demo() / "Tool" / "file199"));
      // Unfinished copies would lie beside the demo under a ".partial-" name, so its parent folder
      // is the one to search once all starts are done.
      for (const fs::directory_entry& entry : fs::directory_iterator(machine.demo().parent_path())) {
        EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos) << entry.path();
      }
    } else {
      for (const char* part : {"Kernel", "Tool", "Reports"}) EXPECT_TRUE(fs::is_directory(machine.work() / part));
    }
  }
}

#ifndef _WIN32
TEST(WorkFolderTest, AKernelOthersCanChangeIsWarnedAboutNotRefused) {
  Machine machine;
  const fs::path kernel = machine.cwd() / "Kernel";
  // The mode is set by a separate chmod because the mode of a newly created folder depends on the
  // process's umask, while chmod sets exactly the bits it is given.
  fs::create_directory(kernel);
  ::chmod(kernel.c_str(), 0755);
  EXPECT_EQ(ChooseWorkFolder({}, machine.Places()).untrusted, "");

  ::chmod(kernel.c_str(), 0777);  // cd /tmp with a planted Kernel, made by anyone
  WorkFolderChoice choice = ChooseWorkFolder({}, machine.Places());
  EXPECT_TRUE(choice.usable);
  EXPECT_EQ(choice.folder, machine.cwd());
  EXPECT_NE(choice.untrusted.find(machine.cwd().string()), std::string::npos) << choice.untrusted;
  EXPECT_NE(choice.untrusted.find("every user"), std::string::npos) << choice.untrusted;
  // --folder is looked at the same way.
  EXPECT_NE(ChooseWorkFolder(Folder(machine.cwd()), machine.Places()).untrusted, "");

  if (::geteuid() == 0) {  // only the administrator can give a folder away
    ::chmod(kernel.c_str(), 0755);
    // The mode went back to 0755 first, so the owner is the only thing left to warn about. The new
    // owner's id differs from the 0 this branch runs under.
    ASSERT_EQ(::chown(kernel.c_str(), 4242, 4242), 0);
    choice = ChooseWorkFolder({}, machine.Places());
    EXPECT_NE(choice.untrusted.find("another user"), std::string::npos) << choice.untrusted;
  }
}
#endif

}  // namespace
}  // namespace quillex
