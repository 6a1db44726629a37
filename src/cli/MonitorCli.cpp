// `quillex-cli monitor`: one A-B pair, test after test, each row kept in Reports/.
#include <cstdio>

#include "cli/CliWords.h"
#include "cli/LineCli.h"
#include "core/PathText.h"
#include "diag/LineMonitor.h"
#include "jobs/JobRun.h"

namespace quillex::cli {

namespace {

nlohmann::json StatsRecord(const ValueStats& v) {
  const auto value = [](const std::optional<double>& x) { return x ? nlohmann::json(JsonNumber(*x)) : nlohmann::json(nullptr); };
  return {{"latest", value(v.latest)}, {"min", value(v.min)}, {"avg", value(v.Average())}, {"max", value(v.max)}};
}

}  // namespace

int RunMonitorCommand(const LineOptions& options, ConsoleUi& console, AppContext& ctx,
                      const std::string& interfaceText, std::chrono::milliseconds every,
                      std::optional<std::chrono::seconds> duration, const LineReportFile* report) {
  StopOnInterrupt interrupt;
  JobLog jobs(FrontEnd::CommandLine);
  MonitorSettings settings;
  settings.remote = ctx.RemoteMac;
  settings.test = {options.pe, ".", interfaceText, &jobs};
  settings.every = every;
  if (options.count > 0) settings.count = options.count;
  if (duration) settings.duration = *duration;
  console.SetTarget(MacHyphenText(ctx.LocalMac));

  long number = 0;
  MonitorEvents events;
  events.started = [&](long n) { number = n; };
  events.finished = [&](const LineSample& s, const LineStats&) {
    const std::string time = IsoLocalTime(s.time).substr(11, 8);
    if (s.ok) {
      console.Line("#" + std::to_string(number) + " " + time + "  SNR " + Number(s.snr) + " dB  PER " + Number(s.per) +
                   "  PE " + s.pe + "  " + std::string(QualityWord(s.quality)) + "  (" + OneDecimal(s.seconds) + " s)");
    } else {
      console.Line("#" + std::to_string(number) + " " + time + "  failed: " + s.decidedBy + "  (" +
                   OneDecimal(s.seconds) + " s)");
    }
    console.Record({{"type", "test"},
                    {"number", number},
                    {"time", IsoLocalTime(s.time)},
                    {"remote", MacHyphenText(s.remote)},
                    {"verdict", s.ok ? "ok" : "failed"},
                    {"snr", s.ok ? nlohmann::json(JsonNumber(s.snr)) : nlohmann::json(nullptr)},
                    {"per", s.ok ? nlohmann::json(JsonNumber(s.per)) : nlohmann::json(nullptr)},
                    {"pe", s.ok ? nlohmann::json(s.pe) : nlohmann::json(nullptr)},
                    {"quality", QualityWord(s.quality)},
                    {"decided_by", s.decidedBy},
                    {"seconds", JsonSeconds(s.seconds)}});
  };
  events.fileProblem = [&](const std::string& problem) { console.ReportError("Warning", problem); };
  events.stopRequested = [&] { return interrupt.Requested(); };
  LineSeries series;  // the report's chart; bounded however long the monitor runs
  const MonitorResult result = RunMonitor(ctx, settings, events, report != nullptr ? &series : nullptr);

  const LineStats& st = result.stats;
  const bool ok = st.tests > 0 && st.failures == 0 && result.unwritten == 0;
  console.Line("");
  console.Line("Monitor of " + MacHyphenText(ctx.LocalMac) + " -> " + MacHyphenText(settings.remote) + ": " +
               std::to_string(st.tests) + " test(s), " + std::to_string(st.failures) + " failed" +
               (result.stopped ? ", stopped" : ""));
  console.Line("SNR (dB) min / avg / max: " + RangeText(st.snr) +
               (st.snr.latest ? ", latest " + Number(*st.snr.latest) : ""));
  console.Line("PER      min / avg / max: " + RangeText(st.per, "%.4g") +
               (st.per.latest ? ", latest " + Number(*st.per.latest) : ""));
  console.Line("Time below good: " + OneDecimal(st.SecondsBelowGood()) + " s of " + OneDecimal(st.totalSeconds) +
               " s; poor or failed: " + OneDecimal(st.SecondsPoorOrWorse()) + " s");
  console.Line("Thresholds: " + ThresholdsText());
  console.Line("Samples: " + PathText(result.samplesFile) +
               (result.unwritten > 0 ? " (" + std::to_string(result.unwritten) + " sample(s) could not be written)" : ""));
  console.Record({{"type", "summary"},
                  {"verdict", ok ? "ok" : "failed"},
                  {"remote", MacHyphenText(settings.remote)},
                  {"tests", st.tests},
                  {"failures", st.failures},
                  {"stopped", result.stopped},
                  {"snr", StatsRecord(st.snr)},
                  {"per", StatsRecord(st.per)},
                  {"seconds", JsonSeconds(st.totalSeconds)},
                  {"seconds_below_good", JsonSeconds(st.SecondsBelowGood())},
                  {"seconds_poor_or_failed", JsonSeconds(st.SecondsPoorOrWorse())},
                  {"samples_file", PathText(result.samplesFile)},
                  {"unwritten", result.unwritten},
                  {"thresholds", ThresholdsText()}});
  const bool reported =
      report == nullptr ||
      ReportWritten(console, *report,
                    report->WriteMonitor({interfaceText, ctx.LocalMac, ctx.AppDir}, settings.remote, st, series, result.samplesFile));
  return ok && reported ? ExitOk : ExitFailed;
}

}  // namespace quillex::cli
