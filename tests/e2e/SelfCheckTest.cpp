// quillex-upgrade --self-check as a technician runs it on a machine without a display:
// no platform chosen, no display to connect to. It checks the work folder's tool set.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "DemoFolder.h"
#include "core/PathText.h"

namespace quillex {
namespace {

struct Finished {
  int status = -1;
  std::string out;
};

// Runs the program with --self-check in `folder`, without DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM.
Finished SelfCheck(const std::filesystem::path& folder) {
  const std::string command = "cd \"" + folder.string() +
                              "\" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \"" QUILLEX_APP
                              "\" --self-check 2>&1";
  Finished finished;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return finished;
  std::array<char, 4096> buffer{};
  while (const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe)) finished.out.append(buffer.data(), read);
  const int status = pclose(pipe);
  finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return finished;
}

TEST(SelfCheckTest, RunsWithoutADisplayAndNamesAMissingTool) {
  const test::DemoFolder demo;
  const Finished whole = SelfCheck(demo.path());
  EXPECT_EQ(whole.status, 0) << whole.out;
  EXPECT_NE(whole.out.find("folder: "), std::string::npos) << whole.out;
  EXPECT_NE(whole.out.find("tools: all 8 present"), std::string::npos) << whole.out;

  std::filesystem::remove(demo.path() / "Kernel" / "get_stations.bat");
  const Finished lacking = SelfCheck(demo.path());
  EXPECT_EQ(lacking.status, 1) << lacking.out;
  EXPECT_NE(lacking.out.find("get_stations.bat"), std::string::npos) << lacking.out;
  EXPECT_EQ(lacking.out.find("read.exe"), std::string::npos) << lacking.out;

  // Every tool there, but Tool holds neither parameter file: a Download cannot run.
  for (const char* name : {"prm_Quillex5.dat", "prm_Quillex5.inf"}) std::filesystem::remove(demo.path() / "Tool" / name);
  std::filesystem::remove(demo.path() / "Kernel" / "get_stations.bat");
  std::filesystem::copy(demo.path() / "Kernel" / "version.bat", demo.path() / "Kernel" / "get_stations.bat",
                        std::filesystem::copy_options::copy_symlinks);
  const Finished noParams = SelfCheck(demo.path());
  EXPECT_EQ(noParams.status, 1) << noParams.out;
  EXPECT_NE(noParams.out.find("tools: all 8 present"), std::string::npos) << noParams.out;
  EXPECT_NE(noParams.out.find("Tool: missing prm_Quillex5.dat (or prm_Quillex5.inf)"), std::string::npos) << noParams.out;
  EXPECT_NE(noParams.out.find("(needed by Download)"), std::string::npos) << noParams.out;
}

}  // namespace
}  // namespace quillex
