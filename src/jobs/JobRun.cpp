#include "jobs/JobRun.h"

#include <algorithm>
#include <utility>

#include "core/DemoMark.h"

namespace quillex {

namespace {

// The device information line keeps the line end it was read with; a record is one line
// per field.
std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

std::optional<std::string> JobLog::VersionSeen(const Mac& mac) const {
  const auto found = versions_.find(MacHyphenText(mac));
  if (found == versions_.end()) return std::nullopt;
  return found->second;
}

void JobLog::NoteVersion(const Mac& mac, const std::string& version) { versions_[MacHyphenText(mac)] = version; }

std::optional<std::string> JobLog::Write(const std::filesystem::path& appDir, const JobRecord& record) {
  const auto problem = AppendJobRecord(appDir, record);
  if (!problem || warned_) return std::nullopt;
  warned_ = true;
  return problem;
}

JobRun::JobRun(JobLog& log, const AppContext& ctx, std::string command, std::string interfaceName, LogPane* pane)
    : JobRun(log, ctx, std::move(command), std::move(interfaceName), pane, ctx.UpgradeMac) {}

JobRun::JobRun(JobLog& log, const AppContext& ctx, std::string command, std::string interfaceName, LogPane* pane,
               const Mac& target, Clock clock)
    : log_(log),
      ctx_(ctx),
      pane_(pane),
      target_(target),
      now_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      clock_(now_()) {
  if (const CommandTrail* trail = ctx.ui.Trail()) boxTimeAtStart_ = trail->BoxTime();
  versionBefore_ = log.VersionSeen(target_);
  record_.start = std::chrono::system_clock::now();
  record_.frontEnd = log.frontEnd();
  record_.command = std::move(command);
  record_.interfaceName = std::move(interfaceName);
  record_.pcAddress = ctx.CurrentIp;
  record_.targetMac = MacHyphenText(target_);
  record_.demo = HoldsSimulatedKernel(ctx.AppDir);
}

void JobRun::Append(const std::string& line) {
  if (!firstError_ && line.starts_with("Err: ")) firstError_ = line;
  Log(pane_, line);
}

std::optional<std::string> JobRun::Finish(const CommandOutcome& outcome) {
  const CommandTrail* trail = ctx_.ui.Trail();
  // A question or the closing box open for minutes says nothing of the target: the
  // seconds are the command's own.
  auto elapsed = now_() - clock_;
  if (trail != nullptr) elapsed -= trail->BoxTime() - boxTimeAtStart_;
  record_.seconds = std::max(0.0, std::chrono::duration<double>(elapsed).count());
  record_.versionBefore = versionBefore_.value_or("");
  record_.versionAfter = outcome.version.value_or("");
  record_.deviceInfo = WithoutLineEnd(outcome.deviceInfo.value_or(""));
  record_.deviceInfoBefore = WithoutLineEnd(outcome.deviceInfoBefore.value_or(""));
  record_.mismatch = outcome.mismatch;
  record_.snr = outcome.snr;
  record_.per = outcome.per;
  record_.pe = outcome.pe;
  record_.verdict = outcome.verdict;
  const bool stopped = trail != nullptr && trail->Stopped().has_value();
  if (stopped && outcome.verdict == Verdict::Failed) record_.verdict = Verdict::Stopped;
  // A failure's first error line says why; the closing box of a failed Download only
  // says that it failed. A stop decides before any line that followed from it.
  if (record_.verdict == Verdict::Stopped) {
    record_.decidedBy = StoppedLine(*trail->Stopped());
  } else if (record_.verdict == Verdict::Failed && firstError_) {
    record_.decidedBy = *firstError_;
  } else if (record_.verdict == Verdict::Failed && trail != nullptr && !DecidingLine(*trail).empty()) {
    record_.decidedBy = DecidingLine(*trail);
  } else {
    record_.decidedBy = outcome.boxText;
  }
  if (outcome.version) log_.NoteVersion(target_, *outcome.version);
  return log_.Write(ctx_.AppDir, record_);
}

}  // namespace quillex
