#include "diag/LineMonitor.h"

#include <algorithm>
#include <cstdio>

#include "core/DemoMark.h"
#include "core/PathText.h"
#include "diag/SamplesFile.h"
#include "jobs/JobRun.h"

namespace quillex {

namespace {

using Clock = std::chrono::steady_clock;
// Longest single wait between tests, so a stop request is noticed within about a tenth of a second
// even when the interval is long.
constexpr std::chrono::milliseconds WaitSlice{100};

}  // namespace

std::string RangeText(const ValueStats& stats, const char* format) {
  // ValueStats::Add sets min and max and raises count together, so once min is set the average and
  // max dereferenced below have values too.
  if (!stats.min) return "-";
  const auto number = [&](double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return std::string(text);
  };
  return number(*stats.min) + " / " + number(*stats.Average()) + " / " + number(*stats.max);
}

MonitorResult RunMonitor(AppContext& ctx, const MonitorSettings& settings, const MonitorEvents& events,
                         LineSeries* series) {
  MonitorResult result;
  const auto wallStart = std::chrono::system_clock::now();
  const Clock::time_point start = Clock::now();
  result.samplesFile =
      settings.samplesFile.empty() ? SamplesFilePath(ctx.AppDir, settings.remote, wallStart) : settings.samplesFile;
  SamplesFile file;
  const auto report = [&](const std::optional<std::string>& problem) {
    if (!problem) return;
    result.fileProblem = *problem;
    if (events.fileProblem) events.fileProblem(*problem);
  };
  report(file.Open(result.samplesFile));

  LineTestSettings test = settings.test;
  test.jobs = nullptr;  // one record for the session, below
  const Mac local = ctx.LocalMac;
  std::optional<Clock::time_point> lastEnd;
  const auto stopNow = [&] { return events.stopRequested && events.stopRequested(); };
  for (long number = 1;; ++number) {
    if (settings.count && number > *settings.count) break;
    if (settings.duration && Clock::now() - start >= *settings.duration) break;
    if (stopNow()) {
      result.stopped = true;
      break;
    }
    const Clock::time_point testStart = Clock::now();
    if (events.started) events.started(number);
    ctx.LocalMac = local;
    const LineSample sample = RunLineTest(ctx, settings.remote, test, events.line);
    const Clock::time_point testEnd = Clock::now();
    const double covered =
        lastEnd ? std::chrono::duration<double>(testEnd - *lastEnd).count() : sample.seconds;
    lastEnd = testEnd;
    result.stats.Add(sample, covered);
    if (series) series->Add(std::chrono::duration<double>(testEnd - start).count(), sample);
    const auto problem = file.Append(sample);
    if (problem) {
      report(problem);
    } else if (!result.fileProblem.empty() && file.Unwritten() == 0) {
      result.fileProblem.clear();  // the file took the kept rows after all
    }
    if (events.finished) events.finished(sample, result.stats);

    // The next test starts `every` after this one started; meanwhile the front end lives
    // and Stop is heard.
    if (settings.every.count() > 0) {
      const Clock::time_point next = testStart + settings.every;
      while (Clock::now() < next && !stopNow()) {
        if (settings.count && number >= *settings.count) break;
        if (settings.duration && next - start >= *settings.duration) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
        ctx.ui.Wait(std::clamp(left, std::chrono::milliseconds(1), WaitSlice));
      }
    }
  }
  result.unwritten = file.Unwritten();

  if (settings.test.jobs != nullptr) {
    JobRecord record;
    record.start = wallStart;
    record.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    record.frontEnd = settings.test.jobs->frontEnd();
    record.command = "Line Monitor";
    record.interfaceName = settings.test.interfaceName;
    record.pcAddress = ctx.CurrentIp;
    record.targetMac = MacHyphenText(local);
    record.verdict = result.stats.tests > 0 && result.stats.failures == 0 ? Verdict::Ok : Verdict::Failed;
    record.decidedBy = std::to_string(result.stats.tests) + " tests, " + std::to_string(result.stats.failures) +
                       " failed" + (result.stopped ? ", stopped" : "");
    record.demo = HoldsSimulatedKernel(ctx.AppDir);
    // Without a single result the cells stay empty, as a failed Diagnose's do.
    record.snr = result.stats.snr.min ? RangeText(result.stats.snr) : "";
    record.per = result.stats.per.min ? RangeText(result.stats.per, "%.4g") : "";
    record.remoteMac = MacHyphenText(settings.remote);
    record.samplesFile = PathText(result.samplesFile.filename());
    if (const auto note = settings.test.jobs->Write(ctx.AppDir, record)) {
      if (events.fileProblem) events.fileProblem(*note);
    }
  }
  return result;
}

}  // namespace quillex
