// The line monitor: one A-B pair measured again and again with the unchanged Diagnose,
// back to back or one test every N seconds, until stopped, for a number of tests or for
// a duration. Each test's row goes to the samples file as it ends; the statistics and a
// bounded series for the chart are kept as they come; one job record sums up the session.
// Both front ends run it on their own thread of control; Stop takes effect after the
// running test (Stop Tool still ends the running tool).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/AppContext.h"
#include "diag/LineSeries.h"
#include "diag/LineTest.h"

namespace quillex {

class JobLog;

struct MonitorSettings {
  Mac remote;
  LineTestSettings test;  // its `jobs` gets the session's record, not one per test
  std::chrono::milliseconds every{0};  // from one test's start to the next; 0: back to back
  std::optional<long> count;           // tests to run
  std::optional<std::chrono::milliseconds> duration;  // no test starts after it
  std::filesystem::path samplesFile;   // empty: SamplesFilePath
};

struct MonitorEvents {
  std::function<void(long number)> started;  // 1 for the first test
  std::function<void(const std::string& line)> line;
  std::function<void(const LineSample& sample, const LineStats& stats)> finished;
  std::function<void(const std::string& problem)> fileProblem;  // the samples file could not take a row
  std::function<bool()> stopRequested;  // asked before each test and while waiting
};

struct MonitorResult {
  LineStats stats;
  std::filesystem::path samplesFile;
  std::string fileProblem;  // the last one, when rows are still unwritten
  std::size_t unwritten = 0;
  bool stopped = false;
};

// ctx.CurrentIp and ctx.LocalMac as the tab has them. `series`, when given, gets each
// sample for the chart. A samples file that cannot be created is reported through
// fileProblem and the monitor runs on (every sample is still reported).
MonitorResult RunMonitor(AppContext& ctx, const MonitorSettings& settings, const MonitorEvents& events = {},
                         LineSeries* series = nullptr);

// "12.3 / 20.1 / 26.4" (min / avg / max) or "-" when nothing was measured.
std::string RangeText(const ValueStats& stats, const char* format = "%.1f");

}  // namespace quillex
