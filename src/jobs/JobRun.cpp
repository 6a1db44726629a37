#include "jobs/JobRun.h"

#include <utility>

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
    : log_(log), ctx_(ctx), pane_(pane), target_(ctx.UpgradeMac), clock_(std::chrono::steady_clock::now()) {
  versionBefore_ = log.VersionSeen(target_);
  record_.start = std::chrono::system_clock::now();
  record_.frontEnd = log.frontEnd();
  record_.command = std::move(command);
  record_.interfaceName = std::move(interfaceName);
  record_.pcAddress = ctx.CurrentIp;
  record_.targetMac = MacHyphenText(target_);
}

void JobRun::Append(const std::string& line) {
  if (!firstError_ && line.starts_with("Err: ")) firstError_ = line;
  Log(pane_, line);
}

std::optional<std::string> JobRun::Finish(const CommandOutcome& outcome) {
  record_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - clock_).count();
  record_.versionBefore = versionBefore_.value_or("");
  record_.versionAfter = outcome.version.value_or("");
  record_.deviceInfo = WithoutLineEnd(outcome.deviceInfo.value_or(""));
  record_.verdict = outcome.verdict;
  // A failure's first error line says why; the closing box of a failed Download only
  // says that it failed.
  record_.decidedBy = outcome.verdict == Verdict::Failed && firstError_ ? *firstError_ : outcome.boxText;
  if (!outcome.reason.empty()) record_.decidedBy += " " + outcome.reason;
  if (outcome.version) log_.NoteVersion(target_, *outcome.version);
  return log_.Write(ctx_.AppDir, record_);
}

}  // namespace quillex
