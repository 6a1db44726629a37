// Measures what the window's own process spends while a tool runs: it runs a tool that
// sleeps for a given time through RunTool, with the real Qt event pump and status line,
// and prints the CPU time this process used against the wall time.
//
//   bench_tool_wait [seconds]      (default 10)
#include <sys/resource.h>

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/QtUi.h"
#include "tools/RunTool.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;

  const auto dir = std::filesystem::temp_directory_path() / "quillex-bench-tool-wait";
  std::filesystem::create_directories(dir);
  const auto tool = dir / "sleeper.bat";
  std::ofstream(tool) << "#!/bin/sh\nsleep " << seconds << "\n";
  std::filesystem::permissions(tool, std::filesystem::perms::owner_all);

  QMainWindow window;
  window.show();
  // The status timer ticks during the wait, as in the program.
  QTimer ticker;
  ticker.start(1000);
  quillex::QtUi ui(&window, window.statusBar());
  quillex::AppContext ctx(ui, dir);

  const double cpuBefore = CpuSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  const int code = quillex::RunTool(ctx, tool.string(), "");
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  const double cpu = CpuSeconds() - cpuBefore;

  std::printf("tool exit code      %d\n", code);
  std::printf("wall time           %.2f s\n", wall);
  std::printf("CPU time (program)  %.3f s\n", cpu);
  std::printf("CPU use             %.2f %%\n", 100.0 * cpu / wall);
  std::filesystem::remove_all(dir);
  return code == 0 ? 0 : 1;
}
