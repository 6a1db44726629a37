// Measures what the window's own process spends while a tool runs, through RunTool in the
// real main window (its status bar, its Timer1 looking up both tabs' interfaces on the
// system's adapter table each second, as in the program), offscreen:
//
//   1. CPU use: the user + system CPU time of this process, all its threads, from
//      getrusage (so a loaded machine hardly changes it), divided by the wall time, as a
//      percentage of one core. Measured three ways over the same length: the window with
//      no tool running (what Timer1 costs anyway), a tool that prints a progress line a
//      second ("Programming N%"), and one whose lines hold no percentage (the bar is a
//      busy indicator); each tool phase is a whole run, its start and end included. The
//      difference from the first is what a running tool adds. Several rounds, and their
//      medians;
//   2. the time from a tool's exit to RunTool returning to the command, over repeated
//      short runs (the tool writes the monotonic clock just before it exits): median and
//      max. The kernel's end of the tool process and two threads' wake-ups, so a loaded
//      machine lengthens it. With it, the CPU time of one such short run, from the
//      command's start to its end: what each tool phase of figure 1 spends once;
//   3. the time RunTool takes for a tool that prints 50 MB, against the same tool writing
//      to the null device itself.
//
// --polling measures figures 1 and 2 with the previous wait (block 20 ms on the child,
// then pump the window's events, until it ends) on the same build, for comparison.
//
//   bench_tool_wait [--polling] [--rounds N] [seconds]      (defaults: 3 rounds, 10 s)
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/MainForm.h"
#include "app/QtUi.h"
#include "net/NetworkPort.h"
#include "platform/process.h"
#include "tools/RunTool.h"
#include "ui_MainForm.h"

namespace {

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// User and system CPU time of this process, all its threads.
struct CpuTimes {
  double user = 0;
  double system = 0;
};
CpuTimes CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return {Seconds(usage.ru_utime), Seconds(usage.ru_stime)};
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

// The system's port, counted, so the figures show Timer1's look-ups were made.
class CountingNetwork : public quillex::NetworkPort {
 public:
  quillex::platform::Result<std::vector<quillex::platform::CaptureDevice>> ListCaptureDevices() override {
    return system_.ListCaptureDevices();
  }
  quillex::platform::AdapterLookup LookUpAdapter(const std::string& captureName) override {
    ++lookUps;
    return system_.LookUpAdapter(captureName);
  }
  long lookUps = 0;

 private:
  quillex::SystemNetworkPort system_;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string LoadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// The interfaces the two tabs show, which Timer1 looks up.
std::string InterfaceNames(quillex::TMainForm& form) {
  const QString upgrade = form.Form().IFSelectUpgrade->currentText();
  const QString diag = form.Form().IFSelectDiag->currentText();
  if (upgrade.isEmpty() && diag.isEmpty()) return "(none listed)";
  return "Upgrade \"" + upgrade.toStdString() + "\", Diagnostic \"" + diag.toStdString() + "\"";
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc > 1 && std::strncmp(argv[1], "--tool-", 7) == 0) return RunAsTool(argc, argv);

  // The offscreen platform says at every tool start that it keeps no size hints.
  static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!text.contains(QStringLiteral("propagateSizeHints"))) previous(type, context, text);
  });
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
  QApplication app(argc, argv);
  bool polling = false;
  int seconds = 10;
  int rounds = 3;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--polling") == 0) polling = true;
    else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    else seconds = std::atoi(argv[i]);
  }
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  const auto dir = std::filesystem::temp_directory_path() / "quillex-bench-tool-wait";
  std::filesystem::create_directories(dir);

  // The window as the program makes it. A box it shows while starting (no capture
  // devices on this machine, say) is answered and printed, so the run goes on.
  CountingNetwork network;
  std::vector<std::string> startBoxes;
  QTimer answerer;
  QObject::connect(&answerer, &QTimer::timeout, &answerer, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      startBoxes.push_back(box->text().toStdString());
      box->done(QMessageBox::Ok);
    }
  });
  answerer.start(10);
  quillex::TMainForm form(network, dir);
  answerer.stop();
  form.show();
  auto& ui = dynamic_cast<quillex::QtUi&>(form.Context().ui);
  quillex::AppContext& ctx = form.Context();
  // Runs a tool as the window's commands do; `returned` is when RunTool gave the command
  // its exit code, before the window puts its buttons back.
  long long returned = 0;
  const auto run = [&](const std::string& path, const std::string& args) {
    int code = -1;
    form.RunCommand([&] {
      code = polling ? RunPolling(ctx, path, args) : quillex::RunTool(ctx, path, args);
      returned = MonotonicNs();
    });
    return code;
  };

  std::printf("build type          %s\n", QUILLEX_BUILD_TYPE);
  std::printf("Qt platform         %s\n", qPrintable(QGuiApplication::platformName()));
  std::printf("load average        %s\n", LoadAverage().c_str());
  std::printf("wait                %s\n", polling ? "previous (20 ms wait, then pump)" : "event-driven");
  std::printf("interfaces          %s\n", InterfaceNames(form).c_str());
  for (const std::string& text : startBoxes) std::printf("box at start        %s\n", text.c_str());
  std::printf("CPU use = user + system CPU time of this process (all threads, getrusage) / wall time,\n"
              "as a percentage of one core; Timer1's interface look-ups run throughout, as in the program.\n");

  // Once, untimed: the first run lays out and paints the status bar's tool widgets for the
  // first time, which is no part of what a running tool costs each second.
  run(self, "--tool-lines 1");

  // CPU use over one phase, as a percentage of one core; counts Timer1's look-ups.
  long phaseLookUps = 0;
  const auto measure = [&](const std::function<void()>& body) {
    const long lookUpsBefore = network.lookUps;
    const CpuTimes cpuBefore = CpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    body();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const CpuTimes cpuAfter = CpuSeconds();
    phaseLookUps = network.lookUps - lookUpsBefore;
    return 100.0 * (cpuAfter.user - cpuBefore.user + cpuAfter.system - cpuBefore.system) / wall;
  };

  // 1. CPU: the window alone, then while a tool prints a line a second with a percentage
  //    (the bar shows it) and without (the bar is a busy indicator). A few rounds, since
  //    a figure this small moves with whatever else the machine does; their medians are
  //    the result.
  std::printf("CPU use, %d s per phase, in %% of one core (in brackets: added by the tool):\n", seconds);
  std::printf("  round  no tool   tool, percentages    tool, plain lines    Timer1 look-ups per phase\n");
  std::vector<double> idles, percents, plains, percentAdded, plainAdded;
  int code = 0;
  for (int round = 1; round <= rounds; ++round) {
    const double idle = measure([&] {
      QEventLoop loop;
      QTimer::singleShot(std::chrono::seconds(seconds), &loop, &QEventLoop::quit);
      loop.exec();
    });
    const double percent = measure([&] { code |= run(self, "--tool-lines " + std::to_string(seconds)); });
    const double plain = measure([&] { code |= run(self, "--tool-plain-lines " + std::to_string(seconds)); });
    std::printf("  %-6d %.3f     %.3f (+%.3f)      %.3f (+%.3f)      %ld\n", round, idle, percent, percent - idle,
                plain, plain - idle, phaseLookUps);
    idles.push_back(idle);
    percents.push_back(percent);
    plains.push_back(plain);
    percentAdded.push_back(percent - idle);
    plainAdded.push_back(plain - idle);
  }
  std::printf("  median %.3f     %.3f (+%.3f)      %.3f (+%.3f)\n", Median(idles), Median(percents),
              Median(percentAdded), Median(plains), Median(plainAdded));

  // 2. From the tool's exit to RunTool returning: a small tool (bench_exit_tool), then,
  //    for comparison with earlier figures, this program linked with the GUI library,
  //    whose own exit takes the kernel longer.
  const auto stamp = dir / "exit.ns";
  const auto exitToReturn = [&](const char* title, const std::string& tool, const std::string& argsBefore) {
    std::vector<double> latencies;
    const CpuTimes cpuBefore = CpuSeconds();
    constexpr int runs = 20;
    for (int i = 0; i < runs; ++i) {
      std::filesystem::remove(stamp);
      run(tool, argsBefore + stamp.string());
      long long exited = 0;
      std::ifstream(stamp) >> exited;
      if (exited > 0) latencies.push_back(static_cast<double>(returned - exited) / 1e6);
    }
    const CpuTimes cpuAfter = CpuSeconds();
    const double cpuPerRun = 1e3 * (cpuAfter.user - cpuBefore.user + cpuAfter.system - cpuBefore.system) / runs;
    std::sort(latencies.begin(), latencies.end());
    if (latencies.empty()) return;
    std::printf("%s median %.2f ms, max %.2f ms (%zu runs); CPU per run, start to end: %.2f ms\n", title,
                latencies[latencies.size() / 2], latencies.back(), latencies.size(), cpuPerRun);
  };
  exitToReturn("exit to return      ", QUILLEX_EXIT_TOOL, "");
  exitToReturn("  a GUI-sized tool  ", self, "--tool-exit ");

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
      run(tool.string(), "");
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const double captured = timed(chatty);
    const double discarded = timed(quiet);
    std::printf("50 MB of output     %.2f s captured, %.2f s written to the null device by the tool\n", captured,
                discarded);
    std::printf("kept of that run    %zu bytes\n", ui.Runs().size() < 2 ? 0 : ui.Runs()[ui.Runs().size() - 2].output.size());
  }
  std::printf("load average        %s (at the end)\n", LoadAverage().c_str());
  std::filesystem::remove_all(dir);
  return code == 0 ? 0 : 1;
}
