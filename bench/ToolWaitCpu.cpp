// Measures what the window's own process spends while a tool runs, through RunTool with
// the real Qt event loop and status bar (offscreen):
//
//   1. the CPU time of this process (all its threads, from getrusage, so the figure is not
//      distorted by a loaded machine) while a tool runs N seconds and prints a line a
//      second, against the wall time: progress lines, then lines without a percentage;
//   2. the time from a tool's exit to RunTool returning, over repeated short runs (the
//      tool writes the monotonic clock just before it exits);
//   3. the time RunTool takes for a tool that prints 50 MB, against the same tool writing
//      to the null device itself.
//
// --polling measures figures 1 and 2 with the previous wait (block 20 ms on the child,
// then pump the window's events, until it ends) on the same build, for comparison.
//
//   bench_tool_wait [--polling] [seconds]      (default 10)
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/QtUi.h"
#include "platform/process.h"
#include "tools/RunTool.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long long MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The tools this program plays when started as one.
int RunAsTool(int argc, char* argv[]) {
  const bool plain = std::strcmp(argv[1], "--tool-plain-lines") == 0;
  if ((plain || std::strcmp(argv[1], "--tool-lines") == 0) && argc > 2) {
    const int seconds = std::atoi(argv[2]);
    for (int i = 1; i <= seconds; ++i) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      if (plain) std::printf("Writing block %d\n", i);
      else std::printf("Programming %d%%\n", i * 100 / seconds);
      std::fflush(stdout);
    }
    return 0;
  }
  if (std::strcmp(argv[1], "--tool-exit") == 0 && argc > 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ofstream(argv[2]) << MonotonicNs();
    _exit(0);
  }
  return 2;
}

// RunTool's previous wait, for the --polling figures.
int RunPolling(quillex::AppContext& ctx, const std::string& path, const std::string& args) {
  auto child = quillex::platform::StartProcess(path, args, ctx.AppDir);
  if (!child) return -1;
  ctx.ui.ToolStarted(std::filesystem::path(path).filename().string());
  int code = quillex::StillActiveCode;
  for (;;) {
    const auto result = child->WaitFor(std::chrono::milliseconds(20));
    if (result.state == quillex::platform::WaitState::Exited) code = result.exitCode;
    child->TakeOutput();
    ctx.ui.PumpEvents();
    if (result.state != quillex::platform::WaitState::Running) break;
  }
  ctx.ui.ToolFinished();
  return code;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc > 1 && std::strncmp(argv[1], "--tool-", 7) == 0) return RunAsTool(argc, argv);

  QApplication app(argc, argv);
  bool polling = false;
  int seconds = 10;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--polling") == 0) polling = true;
    else seconds = std::atoi(argv[i]);
  }
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  const auto dir = std::filesystem::temp_directory_path() / "quillex-bench-tool-wait";
  std::filesystem::create_directories(dir);

  QMainWindow window;
  window.show();
  // The status timer ticks during the wait, as in the program.
  QTimer ticker;
  ticker.start(1000);
  quillex::QtUi ui(&window, window.statusBar());
  quillex::AppContext ctx(ui, dir);
  const auto run = [&](const std::string& path, const std::string& args) {
    return polling ? RunPolling(ctx, path, args) : quillex::RunTool(ctx, path, args);
  };
  std::printf("wait                %s\n", polling ? "previous (20 ms wait, then pump)" : "event-driven");

  // 1. CPU while a tool prints a line a second: with a percentage (the bar shows it) and
  //    without (the bar is a busy indicator).
  int code = 0;
  for (const char* mode : {"--tool-lines", "--tool-plain-lines"}) {
    const double cpuBefore = CpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    code |= run(self, std::string(mode) + " " + std::to_string(seconds));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const double cpu = CpuSeconds() - cpuBefore;
    std::printf("%s\n", std::strcmp(mode, "--tool-lines") == 0 ? "lines with a percentage:" : "lines without one:");
    std::printf("  wall time           %.2f s\n", wall);
    std::printf("  CPU time (program)  %.4f s\n", cpu);
    std::printf("  CPU use             %.3f %% of one core\n", 100.0 * cpu / wall);
  }

  // 2. From the tool's exit to RunTool returning.
  std::vector<double> latencies;
  const auto stamp = dir / "exit.ns";
  for (int i = 0; i < 20; ++i) {
    std::filesystem::remove(stamp);
    run(self, "--tool-exit " + stamp.string());
    const long long returned = MonotonicNs();
    long long exited = 0;
    std::ifstream(stamp) >> exited;
    if (exited > 0) latencies.push_back(static_cast<double>(returned - exited) / 1e6);
  }
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    std::printf("exit to return      median %.2f ms, max %.2f ms (%zu runs)\n", latencies[latencies.size() / 2],
                latencies.back(), latencies.size());
  }

  // 3. 50 MB of output, against the same tool writing to the null device.
  if (!polling) {
    const auto chatty = dir / "chatty.bat";
    const auto quiet = dir / "quiet.bat";
    const std::string body = "yes 'Programming the flash, block after block, 40%' | head -c 50000000";
    std::ofstream(chatty) << "#!/bin/sh\n" << body << "\n";
    std::ofstream(quiet) << "#!/bin/sh\n" << body << " > /dev/null\n";
    for (const auto& tool : {chatty, quiet}) std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    const auto timed = [&](const std::filesystem::path& tool) {
      const auto start = std::chrono::steady_clock::now();
      quillex::RunTool(ctx, tool.string(), "");
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const double captured = timed(chatty);
    const double discarded = timed(quiet);
    std::printf("50 MB of output     %.2f s captured, %.2f s written to the null device by the tool\n", captured,
                discarded);
    std::printf("kept of that run    %zu bytes\n", ui.Runs().empty() ? 0 : ui.Runs()[ui.Runs().size() - 2].output.size());
  }
  std::filesystem::remove_all(dir);
  return code == 0 ? 0 : 1;
}
