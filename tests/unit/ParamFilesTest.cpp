/*
 * Runs PrepareParamFiles, RemoveParamText and PlainParamGuard on real files in a temporary Tool
 * folder. The .dat file holds scrambled bytes and the .inf file the same bytes plain: a present
 * .dat is decoded over the .inf, and a missing one is made from the .inf after an Information box.
 * A failure returns false and ends with an Error box that names the path. The tests arrange the
 * folder, make the call, then compare file bytes, the names left in the folder or the boxes
 * RecordingUi kept.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <vector>

#include "support/TestSupport.h"
#include "upgrade/ParamFiles.h"
#include "upgrade/Scrambler.h"

namespace quillex {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RecordingUi;
using test::TempDir;
using test::WriteFile;

// ScrambleBuffer works in place, so it gets a copy and the caller's text stays plain. The expected
// bytes come from that same function: the tests check what lands in the file, not the scrambling
// itself.
std::string Scrambled(const std::string& plain) {
  std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
  ScrambleBuffer(bytes);
  return {bytes.begin(), bytes.end()};
}

// Bytes a text-mode copy would change: CR LF, a lone CR, NUL, bytes above 127.
const std::string BinaryParams = std::string("model=Quillex5\r\nfirmware=x\r\0\xff\n", 30);

class ParamFilesTest : public ::testing::Test {
 protected:
  // Takes in folders as well as files, so a stray temporary file shows up in the comparison.
  // directory_iterator throws when Tool is missing, so the folder must exist before the call.
  std::set<std::string> ToolFiles() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(tool)) names.insert(entry.path().filename().string());
    return names;
  }
  std::string InformationText() const { return "Can't find " + stored.string() + "\nTry to create it."; }

  // Members are initialised in this order: ctx needs ui and dir, and the paths build on dir and
  // tool, so moving dir down would use it before it exists.
  TempDir dir;
  RecordingUi ui;
  AppContext ctx{ui, dir.path()};
  fs::path tool = dir.path() / "Tool";
  fs::path stored = tool / "prm_Quillex5.dat";
  fs::path plain = tool / "prm_Quillex5.inf";
};

TEST_F(ParamFilesTest, PathsAreTheModelsFilesInTool) {
  EXPECT_EQ(ScrambledParamPath(ctx), stored);
  EXPECT_EQ(PlainParamPath(ctx), plain);
}

TEST_F(ParamFilesTest, StoredFileOverwritesThePlainOneAndStaysUntouched) {
  WriteFile(stored, Scrambled(BinaryParams));
  // 62 bytes against the 30 of BinaryParams: writing over it without cutting it would leave an old
  // tail.
  WriteFile(plain, "an older plain file that is longer than the stored parameters\n");
  const auto storedTime = fs::last_write_time(stored);

  ASSERT_TRUE(PrepareParamFiles(ctx));

  EXPECT_EQ(ReadFile(plain), BinaryParams);
  EXPECT_EQ(ReadFile(stored), Scrambled(BinaryParams));
  // Equal bytes alone would not show that the file was written again with the same content.
  EXPECT_EQ(fs::last_write_time(stored), storedTime);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(ToolFiles(), (std::set<std::string>{"prm_Quillex5.dat", "prm_Quillex5.inf"}));
}

TEST_F(ParamFilesTest, PlainFileAloneBecomesTheStoredFile) {
  WriteFile(plain, BinaryParams);

  ASSERT_TRUE(PrepareParamFiles(ctx));

  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, InformationText());
  EXPECT_EQ(ui.messages[0].caption, "Information");
  EXPECT_EQ(ui.messages[0].icon, BoxIcon::Information);
  EXPECT_EQ(ReadFile(stored), Scrambled(BinaryParams));
  EXPECT_EQ(ReadFile(plain), BinaryParams);
  EXPECT_EQ(ToolFiles(), (std::set<std::string>{"prm_Quillex5.dat", "prm_Quillex5.inf"}));
}

TEST_F(ParamFilesTest, EmptyFilesStayEmpty) {
  // false makes the .dat from an empty .inf, true the .inf from an empty .dat. An empty file
  // counts as present, and file_size throws if its file was not made.
  for (const bool storedPresent : {false, true}) {
    SCOPED_TRACE(storedPresent ? "empty stored file" : "empty plain file");
    fs::remove_all(tool);
    WriteFile(storedPresent ? stored : plain, "");
    ASSERT_TRUE(PrepareParamFiles(ctx));
    EXPECT_TRUE(fs::exists(stored));
    EXPECT_EQ(fs::file_size(stored), 0u);
    EXPECT_EQ(fs::file_size(plain), 0u);
  }
}

TEST_F(ParamFilesTest, NeitherFileTellsAndCreatesNothing) {
  // No file is written in this test, and ToolFiles needs the folder to be there.
  fs::create_directories(tool);
  EXPECT_FALSE(PrepareParamFiles(ctx));
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].text, InformationText());
  EXPECT_EQ(ui.messages[1].text, "Can't find " + plain.string());
  EXPECT_EQ(ui.messages[1].caption, "Error");
  EXPECT_EQ(ui.messages[1].icon, BoxIcon::Error);
  EXPECT_TRUE(ToolFiles().empty());
}

// Failures that even a privileged user meets: a folder where a file belongs.
TEST_F(ParamFilesTest, FailuresNameThePathAndLeaveTheFilesAsTheyWere) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string box;
    std::set<std::string> toolFilesAfter;
  };
  const Case cases[] = {
      {"stored file unreadable",
       [&] {
         fs::create_directories(stored / "sub");
         WriteFile(plain, "kept\n");
       },
       "Can't open " + stored.string(),
       {"prm_Quillex5.dat", "prm_Quillex5.inf"}},
      {"plain file cannot be replaced",
       [&] {
         WriteFile(stored, Scrambled(BinaryParams));
         // The entry inside keeps the folder from being removed as an empty one, so a new file
         // cannot simply take its place.
         fs::create_directories(plain / "sub");
       },
       "Can't create " + plain.string(),
       {"prm_Quillex5.dat", "prm_Quillex5.inf"}},
      {"plain file unreadable, no stored file",
       [&] { fs::create_directories(plain / "sub"); },
       "Can't open " + plain.string(),
       {"prm_Quillex5.inf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(tool);
    ui.messages.clear();
    c.arrange();

    EXPECT_FALSE(PrepareParamFiles(ctx));

    // Only the last box is compared, because with no stored file the Information box comes first.
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, c.box);
    EXPECT_EQ(ui.messages.back().caption, "Error");
    EXPECT_EQ(ToolFiles(), c.toolFilesAfter);
  }
}

TEST_F(ParamFilesTest, UnwritableToolFolderIsReportedAndKeepsThePlainFile) {
  WriteFile(plain, BinaryParams);
  fs::permissions(tool, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  // Permission bits do not bind a privileged user, so whether the folder refuses a new file is
  // tried out, not assumed.
  if (fs::path probe = tool / "probe"; std::FILE* f = std::fopen(probe.c_str(), "w")) {
    std::fclose(f);
    fs::remove(probe);
    GTEST_SKIP() << "this user may write into read-only folders";
  }

  EXPECT_FALSE(PrepareParamFiles(ctx));

  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1].text, "Can't create " + stored.string());
  EXPECT_EQ(ReadFile(plain), BinaryParams);
  EXPECT_EQ(ToolFiles(), std::set<std::string>{"prm_Quillex5.inf"});
}

TEST_F(ParamFilesTest, RemoveParamTextDeletesOnlyThePlainFile) {
  WriteFile(stored, "s");
  WriteFile(plain, "p");
  RemoveParamText(ctx);
  EXPECT_EQ(ToolFiles(), std::set<std::string>{"prm_Quillex5.dat"});
  RemoveParamText(ctx);  // nothing left to delete: silent
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ParamFilesTest, GuardRemovesThePlainFileWhenTheScopeThrows) {
  WriteFile(plain, "p");
  // The guard's destructor runs while the exception leaves the block, so the file is already gone
  // when the check below looks for it.
  EXPECT_THROW(
      {
        const PlainParamGuard guard(ctx);
        throw std::runtime_error("tool runner failed");
      },
      std::runtime_error);
  EXPECT_FALSE(fs::exists(plain));
}

}  // namespace
}  // namespace quillex
