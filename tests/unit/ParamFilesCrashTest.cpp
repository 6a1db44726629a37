// A crash while the parameter files are in place: the program is killed after the stored
// file was made from the technician's plain file and before the plain file's removal. The
// stored file must be whole, and on the disk (synced, renamed, its folder synced) before
// the command goes on; strace shows the order of those calls.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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

constexpr const char* ChildFolder = "QUILLEX_PARAM_CRASH_FOLDER";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ParamFilesCrashTest, AKillBeforeThePlainFileIsRemovedLeavesAGoodStoredFile) {
  if (const char* folder = std::getenv(ChildFolder)) {
    // The child: make the files as a Download does, then die where the flash would run.
    RecordingUi ui;
    AppContext ctx(ui, folder);
    if (PrepareParamFiles(ctx)) std::raise(SIGKILL);
    std::exit(3);
  }

  TempDir dir;
  std::string params;
  for (int i = 0; i < 50000; ++i) params += "line " + std::to_string(i) + "\r\n";
  RecordingUi ui;
  AppContext ctx(ui, dir.path());
  WriteFile(PlainParamPath(ctx), params);

  const bool traced = std::system("strace -V > /dev/null 2>&1") == 0;
  const fs::path trace = dir.path() / "trace.txt";
  const fs::path self = fs::read_symlink("/proc/self/exe");
  std::string command = std::string(ChildFolder) + "='" + dir.path().string() + "' ";
  if (traced) {
    command +=
        "strace -f -qq -e signal=none -e "
        "trace=fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat -o '" +
        trace.string() + "' ";
  }
  command += "'" + self.string() + "' --gtest_filter=ParamFilesCrashTest.* > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  // Killed, under strace too (it ends the way its child did).
  ASSERT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ||
              (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL))
      << status;

  std::string stored = ReadFile(ScrambledParamPath(ctx));
  ASSERT_EQ(stored.size(), params.size());
  UnscrambleBuffer(std::span(reinterpret_cast<std::uint8_t*>(stored.data()), stored.size()));
  EXPECT_EQ(stored, params);
  EXPECT_EQ(ReadFile(PlainParamPath(ctx)), params);
  for (const auto& entry : fs::directory_iterator(fs::path(ScrambledParamPath(ctx)).parent_path()))
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();

  if (!traced)
    GTEST_SKIP() << "strace is not installed: the order of syncs and renames "
                    "is not checked";
  // For each file written in place of another: the data synced, then the rename, then the
  // folder synced before anything else is renamed or removed.
  const auto lines = Lines(ReadFile(trace));
  for (const std::string name : {"prm_Quillex5.dat", "prm_Quillex5.inf"}) {
    std::size_t rename = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find("rename") != std::string::npos && lines[i].find(name + ".partial-") != std::string::npos) {
        rename = i;
      }
    }
    ASSERT_LT(rename, lines.size()) << name << "\n" << ReadFile(trace);
    ASSERT_GT(rename, 0u) << name;
    EXPECT_NE(lines[rename - 1].find("fsync("), std::string::npos) << name << ": " << lines[rename - 1];
    ASSERT_LT(rename + 1, lines.size()) << name;
    EXPECT_NE(lines[rename + 1].find("fsync("), std::string::npos) << name << ": " << lines[rename + 1];
  }
}

}  // namespace
}  // namespace quillex
