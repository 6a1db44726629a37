// A fleet's tools die with the program that runs them: killed with SIGKILL mid-flash,
// it leaves no tool flashing beside the next run, and the next run starts cleanly.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "DemoFolder.h"
#include "core/PathText.h"
#include "fleet/FleetRun.h"
#include "fleet/WorkCopy.h"
#include "platform/process.h"

namespace quillex {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

Mac Bench(int n) { return Mac{{0x02, 0xA7, 0x3C, 0x00, 0x01, static_cast<std::uint8_t>(n)}}; }

// The processes whose working folder lies in `folder`: the tools of a fleet run there.
std::vector<std::string> ProcessesWorkingIn(const fs::path& folder) {
  std::vector<std::string> found;
  const std::string prefix = fs::weakly_canonical(folder).string() + "/";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    std::error_code gone;
    const fs::path cwd = fs::read_symlink(entry.path() / "cwd", gone);
    if (!gone && (cwd.string() + "/").starts_with(prefix)) found.push_back(entry.path().filename().string());
  }
  return found;
}

// Checks `done` until it holds or a generous deadline passes (a safety net, not a timing).
bool Eventually(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + std::chrono::minutes(2);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

TEST(FleetLifetime, AKilledRunLeavesNoToolRunningAndTheNextRunStartsCleanly) {
  test::DemoFolder demo;
  demo.EditNetwork([](json& network) {
    for (int n : {0, 1}) network["targets"][3 + n]["faults"] = {{"delay", {{"program_flash.bat", 600}}}};
  });
  const std::string macs = MacHyphenText(Bench(0)) + " " + MacHyphenText(Bench(1));
  auto program = platform::StartProcess(PathFromText(FLEET_KILLED_RUN), PathText(demo.path()) + " " + macs,
                                        demo.path(), {}, ToolInput::Null);
  ASSERT_TRUE(program);
  std::string said;
  ASSERT_TRUE(Eventually([&] {
    program->WaitFor(std::chrono::milliseconds(50));
    said += program->TakeOutput();
    return said.find("flashing 0") != std::string::npos && said.find("flashing 1") != std::string::npos;
  })) << said;
  ASSERT_GE(ProcessesWorkingIn(demo.path() / "Reports").size(), 2u);

  program->Kill();
  EXPECT_EQ(program->WaitFor(std::chrono::minutes(1)).state, platform::WaitState::Exited);
  EXPECT_TRUE(Eventually([&] { return ProcessesWorkingIn(demo.path()).empty(); }))
      << "still running: " << ProcessesWorkingIn(demo.path()).size();

  // The next run: the folder is free, the dead run's copies go, the targets flash once.
  demo.EditNetwork([](json& network) {
    for (int n : {0, 1}) network["targets"][3 + n].erase("faults");
  });
  FleetSettings settings;
  settings.appDir = demo.path();
  settings.currentIp = "192.0.2.2";
  settings.frontEnd = FrontEnd::CommandLine;
  settings.workers = 2;
  FleetRun next(settings, {Bench(0), Bench(1)}, {});
  ASSERT_EQ(next.Start(), std::nullopt);
  next.Wait();
  for (const FleetTargetResult& row : next.Results()) EXPECT_EQ(row.verdict, Verdict::Ok) << row.decidedBy;
  EXPECT_FALSE(fs::exists(FleetCopiesFolder(demo.path())));
}

}  // namespace
}  // namespace quillex
