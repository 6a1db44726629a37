// The line survey: every station the A target sees, measured one after the other with
// the unchanged Diagnose. The stations are listed with the Diagnostic tab's query
// (query_address.bat, then get_stations.bat); then one line test per station, one at a
// time in the work folder, since the tools share Kernel. Both front ends run it and
// show its events; Stop takes effect after the running test.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "diag/LineTest.h"

namespace quillex {

struct SurveyEvents {
  std::function<void(const Mac& local, const std::vector<Mac>& stations)> listed;
  std::function<void(std::size_t index, const Mac& station)> started;
  std::function<void(std::size_t index, const std::string& line)> line;
  std::function<void(std::size_t index, const LineSample& sample)> finished;
  std::function<bool()> stopRequested;  // asked before each test
};

struct SurveyResult {
  bool listed = false;
  std::string listFailure;  // why the stations could not be listed
  Mac local;
  std::vector<Mac> stations;
  std::vector<LineSample> samples;  // one per station tested, in order
  bool stopped = false;             // Stop ended it before every station was tested
};

// ctx.CurrentIp and ctx.LocalMac as the tab has them (LocalMac is replaced by the
// queried address). Stations that are the A target itself are left out, repeats once.
SurveyResult RunSurvey(AppContext& ctx, const LineTestSettings& settings, const SurveyEvents& events = {});

// Sort keys for the survey's table: worst line first is what a technician looks for.
enum class SurveyOrder { Listed, Quality, Snr, Per, Mac };
void SortSamples(std::vector<LineSample>& samples, SurveyOrder order);

}  // namespace quillex
