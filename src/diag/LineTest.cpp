/*
 * Runs Diagnose once on a copy of the context whose Ui collects boxes, and turns the outcome into
 * a LineSample. On an Ok verdict the numbers are parsed from the result file; otherwise the
 * failure text is put together from log lines and boxes. With a job log given, a JobRun built on
 * the SampleLog becomes Diagnose's log pane and is finished last, once the sample's own verdict is
 * known.
 */
#include "diag/LineTest.h"

#include "core/ResultFiles.h"
#include "diag/Diagnose.h"
#include "jobs/JobRun.h"

namespace quillex {

namespace {

// Keeps the lines for the sample and passes each on.
class SampleLog : public LogPane {
 public:
  SampleLog(std::vector<std::string>& lines, const std::function<void(const std::string&)>& onLine)
      : lines_(lines), onLine_(onLine) {}
  void Append(const std::string& line) override {
    lines_.push_back(line);
    if (onLine_) onLine_(line);
  }

 private:
  std::vector<std::string>& lines_;
  // Held by reference, so the function must outlive the log; in RunLineTest it is the caller's
  // argument, which lasts for the whole call.
  const std::function<void(const std::string&)>& onLine_;
};

}  // namespace

// Fields are copied one by one, so a field of AppContext that is not named here, such as
// UpgradeMac, does not carry over.
AppContext ContextOn(Ui& ui, const AppContext& ctx) {
  AppContext copy(ui, ctx.AppDir);
  copy.network = ctx.network;
  copy.CurrentIp = ctx.CurrentIp;
  copy.LocalMac = ctx.LocalMac;
  copy.RemoteMac = ctx.RemoteMac;
  copy.Interfaces = ctx.Interfaces;
  return copy;
}

LineSample RunLineTest(AppContext& ctx, const Mac& remote, const LineTestSettings& settings,
                       const std::function<void(const std::string&)>& onLine) {
  LineSample sample;
  sample.remote = remote;
  ctx.RemoteMac = remote;
  CollectingUi collecting(ctx.ui);
  AppContext quiet = ContextOn(collecting, ctx);
  SampleLog log(sample.logLines, onLine);

  const auto start = std::chrono::steady_clock::now();
  CommandOutcome outcome;
  std::optional<JobRun> job;
  if (settings.jobs != nullptr) {
    job.emplace(*settings.jobs, quiet, "Diagnose", settings.interfaceName, &log, quiet.LocalMac);
    job->SetVersionBefore(std::nullopt);
  }
  LogPane* pane = job ? static_cast<LogPane*>(&*job) : &log;
  Diagnose(quiet, settings.peSetting, settings.decimalSeparator, pane, {}, &outcome);
  sample.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  sample.time = std::chrono::system_clock::now();
  sample.toolRuns = collecting.toolRuns;

  if (outcome.verdict == Verdict::Ok) {
    sample.snrText = outcome.snr;
    sample.perText = outcome.per;
    sample.pe = outcome.pe;
    // The tab shows five characters of each number; the file still holds the whole of
    // them, read here once more (no tool runs for it).
    const auto line = ReadFirstLine(ctx.KernelDir() / "snr.tmp", LineTestLineBufferSize);
    const LineTestResult parsed = line ? ParseLineTestResult(*line) : LineTestResult{};
    // An unreadable file or fewer than three parsed fields makes the sample a failure despite the
    // Ok verdict, and its quality stays at the initial Failed.
    if (parsed.fields >= 3) {
      sample.ok = true;
      sample.snr = parsed.snr;
      sample.per = parsed.per;
      sample.quality = RateLine(sample.snr, sample.per);
    } else {
      sample.decidedBy = "Kernel\\snr.tmp gave no SNR: \"" + line.value_or("") + "\"";
    }
  } else {
    for (const std::string& box : collecting.boxes) {
      if (!sample.decidedBy.empty()) sample.decidedBy += " / ";
      sample.decidedBy += box;
    }
    for (const std::string& logged : sample.logLines) {
      if (!logged.starts_with("Err: ")) continue;
      // Only the first error line is used, and it goes in front of the boxes: a log line "Err: x"
      // and a box "y" give "Err: x / y".
      sample.decidedBy = sample.decidedBy.empty() ? logged : logged + " / " + sample.decidedBy;
      break;
    }
    if (sample.decidedBy.empty()) sample.decidedBy = "the line test gave no result";
  }
  if (job) {
    // Brings the job record into line with the sample when Diagnose succeeded but the numbers
    // could not be read.
    if (!sample.ok && outcome.verdict == Verdict::Ok) {
      outcome.verdict = Verdict::Failed;
      outcome.reason = sample.decidedBy;
    }
    if (const auto note = job->Finish(outcome)) sample.logLines.push_back("Warning: " + *note);
  }
  // Only RemoteMac is handed back; a change to the copy's LocalMac or CurrentIp is dropped.
  ctx.RemoteMac = quiet.RemoteMac;
  return sample;
}

}  // namespace quillex
