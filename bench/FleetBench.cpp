// The parallel fleet at the simulator's own speed (a flash about ten seconds): the bench
// of sixteen targets with sixteen workers and with one, against one target's Download,
// with the utility's own CPU time (its tools are not counted) and peak memory. Each run
// is a process of its own, so each peak is its own; the network is reset between runs.
//
//   bench_fleet            all runs, then the figures beside their goals
//   bench_fleet cpu [N]    the two 16-worker runs only (command line, window), N times
//                          each (default 3): each run's own CPU, then the lowest, median
//                          and highest share of a core
//   bench_fleet run DIR WORKERS LIST    one command-line fleet in-process (used by the above)
//   bench_fleet window DIR WORKERS LIST the same from the window's Fleet view, offscreen
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef QUILLEX_FLEET_BENCH_WINDOW
#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QWindow>

#include "app/FleetView.h"
#include "app/LogPaneMenu.h"
#include "app/MainForm.h"
#include "ui_MainForm.h"
#endif
#include "cli/Cli.h"
#include "support/FakeNetworkPort.h"

namespace fs = std::filesystem;

namespace {

struct Figures {
  double wall = 0;     // seconds
  double cpu = 0;      // seconds of the utility's own user and system time
  long peakKib = 0;    // resident
  int status = -1;
};

double CpuSeconds() {
  rusage self{};
  ::getrusage(RUSAGE_SELF, &self);
  return static_cast<double>(self.ru_utime.tv_sec + self.ru_stime.tv_sec) +
         static_cast<double>(self.ru_utime.tv_usec + self.ru_stime.tv_usec) / 1e6;
}

int RunOne(const std::string& folder, const std::string& workers, const std::string& list) {
  quillex::test::FakeNetworkPort network;
  network.AddDevice("bench0", "Bench adapter");
  network.SetAdapter("bench0", false, "192.0.2.2");
  const std::vector<std::string> args = {"quillex-cli", "--folder", folder, "download", "--interface", "1",
                                         "--macs", list, "--parallel", workers};
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::ostringstream out, err;
  const double cpuBefore = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  const int status = quillex::cli::RunCli(static_cast<int>(argv.size()), argv.data(), out, err, network);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = CpuSeconds() - cpuBefore;
  rusage self{};
  ::getrusage(RUSAGE_SELF, &self);
  std::printf("%.3f %.3f %ld %d\n", wall, cpu, self.ru_maxrss, status);
  if (status != 0) std::fprintf(stderr, "%s\n%s\n", out.str().c_str(), err.str().c_str());
  return status;
}

#ifdef QUILLEX_FLEET_BENCH_WINDOW
// The Fleet view's run, from Start to its end; the window's CPU in that time only.
int RunWindow(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  quillex::test::FakeNetworkPort network;
  network.AddDevice("bench0", "Bench adapter");
  network.SetAdapter("bench0", false, "192.0.2.2");
  quillex::TMainForm form(network, fs::path(argv[2]));
  form.show();
  // Fleet… in the Upgrade log's right-click menu.
  QMenu* menu = quillex::BuildLogPaneMenu(form.Form().UpgradeLogMemo, QStringLiteral("upgrade"), QString(), [] {});
  for (QAction* action : menu->actions()) {
    if (action->objectName() == QStringLiteral("FleetAction")) action->trigger();
  }
  delete menu;
  auto* view = form.findChild<quillex::FleetView*>(QStringLiteral("FleetView"));
  std::ifstream list(argv[4]);
  std::stringstream text;
  text << list.rdbuf();
  view->findChild<QPlainTextEdit*>(QStringLiteral("MacListEdit"))->setPlainText(QString::fromStdString(text.str()));
  view->findChild<QSpinBox*>(QStringLiteral("WorkersSpin"))->setValue(std::atoi(argv[3]));
  // Both windows on the screen and painted first, as they are when a technician clicks
  // Start: their first paint is the windows' opening, not the run's.
  for (QWidget* window : {static_cast<QWidget*>(&form), static_cast<QWidget*>(view)}) {
    while (window->windowHandle() == nullptr || !window->windowHandle()->isExposed())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  QEventLoop loop;
  QObject::connect(view, &quillex::FleetView::RunEnded, &loop, &QEventLoop::quit);
  const double cpuBefore = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  view->findChild<QPushButton*>(QStringLiteral("StartBtn"))->click();
  loop.exec();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = CpuSeconds() - cpuBefore;
  rusage self{};
  ::getrusage(RUSAGE_SELF, &self);
  const bool allOk = view->SummaryText().contains(QStringLiteral("0 failed"));
  std::printf("%.3f %.3f %ld %d\n", wall, cpu, self.ru_maxrss, allOk ? 0 : 1);
  return allOk ? 0 : 1;
}
#endif

Figures Measure(const std::string& program, const fs::path& folder, int workers, const fs::path& list,
                const char* mode = "run") {
  const std::string reset = "\"" QUILLEX_SIM "\" reset \"" + folder.string() + "\" >/dev/null";
  if (std::system(reset.c_str()) != 0) std::fprintf(stderr, "cannot reset the network\n");
  const std::string command =
      "\"" + program + "\" " + mode + " \"" + folder.string() + "\" " + std::to_string(workers) + " \"" + list.string() + "\"";
  Figures figures;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    if (std::fscanf(pipe, "%lf %lf %ld %d", &figures.wall, &figures.cpu, &figures.peakKib, &figures.status) != 4)
      figures.status = -1;
    ::pclose(pipe);
  }
  return figures;
}

// The bench's folder and target lists, made fresh; empty when the simulator failed.
fs::path MakeBenchFolder() {
  const fs::path folder = fs::temp_directory_path() / ("quillex-fleet-bench-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  const std::string make = "\"" QUILLEX_SIM "\" make-demo \"" + folder.string() + "\" >/dev/null";
  if (std::system(make.c_str()) != 0) return {};
  ::unsetenv("QUILLEX_SIM_SPEED");  // the simulator's own speed
  std::ofstream(folder / "one.txt") << "02-A7-3C-00-01-00\n";
  std::ofstream all(folder / "bench.txt");
  for (int n = 0; n < 16; ++n) {
    char mac[32];
    std::snprintf(mac, sizeof mac, "02-A7-3C-00-01-%02X\n", n);
    all << mac;
  }
  return folder;
}

// The CPU share of both front ends' 16-worker runs, `rounds` times each, with the spread.
int MeasureCpu(int rounds) {
  const fs::path folder = MakeBenchFolder();
  if (folder.empty()) return 1;
  const std::string self = fs::canonical("/proc/self/exe").string();
  std::printf("Own CPU during a 16-target, 16-worker fleet, %d runs each (build: %s)\n", rounds, QUILLEX_BUILD_TYPE);
  bool failed = false;
  for (const char* mode : {"run", "window"}) {
    std::vector<double> shares;
    for (int round = 0; round < rounds; ++round) {
      const Figures figures =
          mode == std::string("run") ? Measure(self, folder, 16, folder / "bench.txt")
                                     : Measure(QUILLEX_FLEET_BENCH_WINDOW_PROGRAM, folder, 16, folder / "bench.txt", mode);
      failed = failed || figures.status != 0;
      shares.push_back(figures.wall > 0 ? 100.0 * figures.cpu / figures.wall : 0);
      std::printf("  %-12s run %d: %6.1f s wall, %.3f s CPU = %.2f %%\n", mode == std::string("run") ? "command line" : "window",
                  round + 1, figures.wall, figures.cpu, shares.back());
    }
    std::sort(shares.begin(), shares.end());
    std::printf("  %-12s lowest %.2f %%, median %.2f %%, highest %.2f %% (goal <= 1 %%)\n",
                mode == std::string("run") ? "command line" : "window", shares.front(), shares[shares.size() / 2],
                shares.back());
  }
  fs::remove_all(folder);
  if (failed) std::printf("a run failed\n");
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "run") return RunOne(argv[2], argv[3], argv[4]);
  if (argc >= 2 && argc <= 3 && std::string(argv[1]) == "cpu") return MeasureCpu(argc == 3 ? std::max(1, std::atoi(argv[2])) : 3);
#ifdef QUILLEX_FLEET_BENCH_WINDOW
  if (argc == 5 && std::string(argv[1]) == "window") return RunWindow(argc, argv);
  return 2;
#endif

  const fs::path folder = MakeBenchFolder();
  if (folder.empty()) return 1;

  const std::string self = fs::canonical("/proc/self/exe").string();
  std::printf("Fleet Download of the simulated bench (build: %s)\n", QUILLEX_BUILD_TYPE);
  const Figures one = Measure(self, folder, 1, folder / "one.txt");
  std::printf("  one target:                 %6.1f s wall\n", one.wall);
  const Figures parallel = Measure(self, folder, 16, folder / "bench.txt");
  std::printf("  16 targets, 16 workers:     %6.1f s wall, %.2f s CPU in the command, peak %ld KiB\n", parallel.wall, parallel.cpu,
              parallel.peakKib);
  const Figures serial = Measure(self, folder, 1, folder / "bench.txt");
  std::printf("  16 targets, 1 worker:       %6.1f s wall, %.2f s CPU in the command, peak %ld KiB\n", serial.wall, serial.cpu,
              serial.peakKib);
  // The window's run is a program of its own: the command line's figures are taken
  // without Qt loaded.
  const Figures window = Measure(QUILLEX_FLEET_BENCH_WINDOW_PROGRAM, folder, 16, folder / "bench.txt", "window");
  std::printf("  16 targets, 16 workers, window: %6.1f s wall, %.2f s CPU from Start to the end\n", window.wall,
              window.cpu);
  fs::remove_all(folder);
  if (one.status != 0 || parallel.status != 0 || serial.status != 0 || window.status != 0) {
    std::printf("a run failed (exit statuses %d %d %d %d)\n", one.status, parallel.status, serial.status,
                window.status);
    return 1;
  }

  std::printf("\n%-58s %8s %8s\n", "", "measured", "goal");
  std::printf("%-58s %8.2f %8s\n", "16 targets --parallel 16, wall / one target's", parallel.wall / one.wall, "<= 1.3");
  std::printf("%-58s %8.2f %8s\n", "16 targets, 16 workers in the window, wall / one target's", window.wall / one.wall,
              "<= 1.3");
  std::printf("%-58s %8.2f %8s\n", "16 targets --parallel 1, wall / (16 x one target's)", serial.wall / (16 * one.wall),
              "<= 1.05");
  std::printf("%-58s %7.2f%% %8s\n", "command line's own CPU during the parallel run, of one core",
              100.0 * parallel.cpu / parallel.wall, "<= 1 %");
  std::printf("%-58s %7.2f%% %8s\n", "window's own CPU during the parallel run, of one core",
              100.0 * window.cpu / window.wall, "<= 1 %");
  std::printf("%-58s %8.2f %8s\n", "command line's peak memory, 16 workers / 1 worker",
              static_cast<double>(parallel.peakKib) / static_cast<double>(serial.peakKib), "<= 1.2");
  return 0;
}
