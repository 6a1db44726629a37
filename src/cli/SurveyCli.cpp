// `quillex-cli survey`: every station the A target sees, one line test each.
#include <cstdio>

#include "cli/CliWords.h"
#include "cli/LineCli.h"
#include "diag/LineSurvey.h"
#include "jobs/JobRun.h"

namespace quillex::cli {

namespace {

// Used both for the line printed as a test ends and for the sorted list in the summary, so the two
// read alike.
std::string TestLine(const LineSample& s) {
  const std::string mac = MacHyphenText(s.remote);
  if (!s.ok) return mac + "  failed: " + s.decidedBy + "  (" + OneDecimal(s.seconds) + " s)";
  return mac + "  SNR " + Number(s.snr) + " dB  PER " + Number(s.per) + "  PE " + s.pe + "  " +
         std::string(QualityWord(s.quality)) + "  (" + OneDecimal(s.seconds) + " s)";
}

nlohmann::json TestRecord(const LineSample& s) {
  return {{"type", "test"},
          {"station", MacHyphenText(s.remote)},
          {"verdict", s.ok ? "ok" : "failed"},
          {"snr", s.ok ? nlohmann::json(JsonNumber(s.snr)) : nlohmann::json(nullptr)},
          {"per", s.ok ? nlohmann::json(JsonNumber(s.per)) : nlohmann::json(nullptr)},
          {"pe", s.ok ? nlohmann::json(s.pe) : nlohmann::json(nullptr)},
          {"quality", QualityWord(s.quality)},
          {"decided_by", s.decidedBy},
          {"seconds", JsonSeconds(s.seconds)}};
}

}  // namespace

int RunSurveyCommand(const LineOptions& options, ConsoleUi& console, AppContext& ctx,
                     const std::string& interfaceText, const LineReportFile* report) {
  StopOnInterrupt interrupt;
  JobLog jobs(FrontEnd::CommandLine);
  SurveyEvents events;
  events.listed = [&](const Mac& local, const std::vector<Mac>& stations) {
    console.SetTarget(MacHyphenText(local));
    console.Line("A target (local): " + MacHyphenText(local) + ", " + std::to_string(stations.size()) +
                 " station(s) to test");
    nlohmann::json list = nlohmann::json::array();
    for (const Mac& mac : stations) list.push_back(MacHyphenText(mac));
    console.Record({{"type", "stations"}, {"local", MacHyphenText(local)}, {"stations", list}});
  };
  events.finished = [&](std::size_t, const LineSample& s) {
    console.Line(TestLine(s));
    console.Record(TestRecord(s));
  };
  events.stopRequested = [&] { return interrupt.Requested(); };
  const SurveyResult result = RunSurvey(ctx, {options.pe, ".", interfaceText, &jobs}, events);

  if (!result.listed || result.stations.empty()) {
    console.ReportError("Error", result.listFailure.empty() ? "No station to test." : result.listFailure);
    console.Record({{"type", "summary"}, {"verdict", "failed"}, {"stations", 0}, {"decided_by", result.listFailure}});
    // A report asked for is never left out without a word: there is nothing to report.
    if (report != nullptr) ReportWritten(console, *report, std::string("no station was tested"));
    return ExitFailed;
  }
  int counts[4] = {0, 0, 0, 0};
  for (const LineSample& s : result.samples) ++counts[static_cast<int>(s.quality)];
  const std::size_t untested = result.stations.size() - result.samples.size();
  const bool allOk = counts[static_cast<int>(LineQuality::Failed)] == 0 && untested == 0;

  std::vector<LineSample> sorted = result.samples;
  SortSamples(sorted, SurveyOrder::Quality);
  console.Line("");
  console.Line("Survey of " + std::to_string(result.stations.size()) + " station(s), worst first:");
  for (const LineSample& s : sorted) console.Line("  " + TestLine(s));
  console.Line(std::to_string(counts[0]) + " good, " + std::to_string(counts[1]) + " marginal, " +
               std::to_string(counts[2]) + " poor, " + std::to_string(counts[3]) + " failed" +
               (untested > 0 ? ", " + std::to_string(untested) + " not tested (stopped)" : ""));
  console.Line("Thresholds: " + ThresholdsText());
  console.Record({{"type", "summary"},
                  {"verdict", allOk ? "ok" : "failed"},
                  {"stations", result.stations.size()},
                  {"good", counts[0]},
                  {"marginal", counts[1]},
                  {"poor", counts[2]},
                  {"failed", counts[3]},
                  {"not_tested", untested},
                  {"stopped", result.stopped},
                  {"thresholds", ThresholdsText()}});
  // The report as the window's view saves it: the stations in the order they were tested.
  const bool reported =
      report == nullptr || ReportWritten(console, *report, report->WriteSurvey({interfaceText, result.local, ctx.AppDir}, result.samples));
  return allOk && reported ? ExitOk : ExitFailed;
}

}  // namespace quillex::cli
