// The line monitor and survey on the simulated line, sped up: one hour of back-to-back
// tests (1200 tests of 3 s), with this program's own CPU time per test and its memory at
// the start and the end; the chart's repaint for a minute, an hour and weeks of samples;
// and a survey of sixteen stations against the sum of its tests. Prints figures only.
//
//   bench_monitor [TESTS]     TESTS back-to-back tests (default 1200, an hour at speed 1)
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/LineCharts.h"
#include "diag/LineMonitor.h"
#include "diag/LineSurvey.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

class BenchUi : public quillex::Ui {
 public:
  void ShowMessage(const std::string&, const std::string&, quillex::BoxIcon) override {}
  bool AskYesNo(const std::string&, const std::string&) override { return false; }
  std::optional<std::size_t> ChooseRemoteTarget(const std::vector<std::string>&) override { return std::nullopt; }
  void Wait(std::chrono::milliseconds) override {}
  void PumpEvents() override {}
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

fs::path MakeDemo() {
  const fs::path dir = fs::temp_directory_path() / ("quillex-monitor-bench-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string command = "\"" QUILLEX_SIM "\" make-demo \"" + dir.string() + "\" >/dev/null";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "cannot make a demo folder\n");
    std::exit(1);
  }
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const long tests = argc > 1 ? std::atol(argv[1]) : 1200;
  const fs::path demo = MakeDemo();
  BenchUi ui;
  quillex::AppContext ctx(ui, demo);
  ctx.CurrentIp = "192.0.2.2";
  ctx.LocalMac = quillex::Mac{{0x02, 0xA7, 0x3C, 0, 0, 0}};
  std::printf("build: %s\n", QUILLEX_BUILD_TYPE);

  // An hour of back-to-back tests of the station that comes and goes, sped up.
  setenv("QUILLEX_SIM_SPEED", "10000", 1);
  quillex::LineSeries series;
  quillex::MonitorSettings settings;
  settings.remote = quillex::Mac{{0x02, 0xA7, 0x3C, 0, 0, 6}};
  settings.count = tests;
  long residentAfter100 = 0;
  quillex::MonitorEvents events;
  events.finished = [&](const quillex::LineSample&, const quillex::LineStats& stats) {
    if (stats.tests == 100) residentAfter100 = ResidentKiB();
  };
  const double cpuStart = CpuSeconds();
  const auto wallStart = Clock::now();
  const quillex::MonitorResult result = quillex::RunMonitor(ctx, settings, events, &series);
  const double cpu = CpuSeconds() - cpuStart;
  const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
  const long residentEnd = ResidentKiB();
  const double cpuPerTest = cpu / static_cast<double>(result.stats.tests);
  std::printf("monitor: %ld tests (%ld failed) in %.1f s; own CPU %.2f ms per test = %.3f %% of a core at 3 s per test\n",
              result.stats.tests, result.stats.failures, wall, cpuPerTest * 1000, cpuPerTest / 3.0 * 100);
  std::printf("monitor: resident memory after 100 tests %ld KiB, after %ld tests %ld KiB (growth %ld KiB); "
              "chart series %zu buckets of at most %zu\n",
              residentAfter100, result.stats.tests, residentEnd, residentEnd - residentAfter100, series.Buckets().size(),
              series.Capacity());

  // The chart's repaint however many samples there are.
  quillex::TimeChart chart;
  QImage image(800, 360, QImage::Format_RGB32);
  for (long samples : {20L, 1200L, 100000L, 1000000L}) {
    quillex::LineSeries big;
    quillex::LineSample s;
    s.ok = true;
    for (long n = 0; n < samples; ++n) {
      s.snr = 20 + static_cast<double>(n % 13);
      s.per = 0.001 * static_cast<double>(n % 5);
      big.Add(static_cast<double>(n) * 3, s);
    }
    chart.SetSeries(&big);
    const int rounds = 50;
    const auto start = Clock::now();
    const double paintCpuStart = CpuSeconds();
    for (int r = 0; r < rounds; ++r) {
      QPainter p(&image);
      chart.Paint(p, QRectF(0, 0, 800, 360));
    }
    // The painting is this thread's alone: its CPU time is the repaint's cost, whatever
    // else the machine runs; the wall time shows what a loaded machine makes of it.
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / rounds;
    const double cpuMs = (CpuSeconds() - paintCpuStart) * 1000 / rounds;
    std::printf("chart: %7ld samples -> %4zu buckets, repaint %.2f ms CPU (%.2f ms wall)\n", samples,
                big.Buckets().size(), cpuMs, ms);
  }
  chart.SetSeries(nullptr);

  // A survey of sixteen stations, each test about 0.3 s (the simulator at speed 10).
  {
    std::ifstream in(demo / "Kernel" / "network.json");
    nlohmann::json net = nlohmann::json::parse(in);
    in.close();
    nlohmann::json& stations = net["targets"][0]["stations"];
    while (stations.size() < 16) {
      nlohmann::json copy = stations[stations.size() % 2];
      char mac[32];
      std::snprintf(mac, sizeof mac, "02:A7:3C:00:02:%02zX", stations.size());
      copy["mac"] = mac;
      stations.push_back(copy);
    }
    std::ofstream(demo / "Kernel" / "network.json") << net.dump(2);
  }
  setenv("QUILLEX_SIM_SPEED", "10", 1);
  const auto surveyStart = Clock::now();
  const quillex::SurveyResult survey = quillex::RunSurvey(ctx, {});
  const double surveyWall = std::chrono::duration<double>(Clock::now() - surveyStart).count();
  double sum = 0;
  for (const quillex::LineSample& s : survey.samples) sum += s.seconds;
  std::printf("survey: %zu stations in %.2f s; the sum of their tests %.2f s; ratio %.3f (includes listing the stations)\n",
              survey.samples.size(), surveyWall, sum, surveyWall / sum);
  fs::remove_all(demo);
  return 0;
}
