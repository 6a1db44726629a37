#include "jobs/JobRun.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "core/DemoMark.h"
#include "core/PathText.h"
#include "platform/files.h"

namespace quillex {

namespace {

// The device information line keeps the line end it was read with; a record is one line
// per field.
std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The record lines of a pending file, without its byte order mark and header; empty when
// there is none.
std::string PendingLines(const std::filesystem::path& file) {
  if (file.parent_path().empty()) return {};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::ostringstream content;
  content << in.rdbuf();
  std::string text = content.str();
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  // The header has no quoted line break: it ends at the first line end.
  if (text.starts_with("Start,")) {
    const std::size_t end = text.find("\r\n");
    text.erase(0, end == std::string::npos ? text.size() : end + 2);
  }
  return text;
}

}  // namespace

JobLog::JobLog(FrontEnd frontEnd) : frontEnd_(frontEnd), userFolder_(platform::UserFolder()) {}

std::optional<std::string> JobLog::VersionSeen(const Mac& mac) const {
  const auto found = versions_.find(MacHyphenText(mac));
  if (found == versions_.end()) return std::nullopt;
  return found->second;
}

void JobLog::NoteVersion(const Mac& mac, const std::string& version) { versions_[MacHyphenText(mac)] = version; }

std::optional<std::string> JobLog::Write(const std::filesystem::path& appDir, const JobRecord& record) {
  const std::filesystem::path jobsFile = JobsFilePath(appDir);
  const std::filesystem::path pending[] = {PendingJobsPath(appDir), UserPendingJobsPath(appDir, userFolder_)};
  // Oldest first: what the pending files hold, then what only memory holds, then this one.
  std::string lines;
  for (const auto& file : pending) lines += PendingLines(file);
  lines += unsaved_;
  lines += JobCsvLine(record);

  std::error_code ignored;
  std::filesystem::create_directories(jobsFile.parent_path(), ignored);  // the append says what failed
  const auto failure = platform::AppendWhole(jobsFile, JobCsvStart(), lines, {busyWait_, {}});
  if (!failure) {
    for (const auto& file : pending) (void)platform::RemoveFileDurably(file);
    unsaved_.clear();
    return std::nullopt;
  }

  const std::string why = failure->kind == platform::FailureKind::Busy
                              ? "another program, a spreadsheet perhaps, holds it open"
                              : failure->detail;
  const std::string lost = "The job record of this " + record.command + " is not in " + PathText(jobsFile) +
                           " yet (" + why + ")";
  for (const auto& file : pending) {
    if (file.parent_path().empty()) continue;  // no user folder known
    if (platform::ReplaceFileDurably(file, JobCsvStart() + lines)) continue;
    for (const auto& other : pending) {
      if (other != file) (void)platform::RemoveFileDurably(other);
    }
    unsaved_.clear();
    return lost + ": it is kept in " + PathText(file) + " and goes into jobs.csv before the next record.";
  }
  unsaved_ = lines;
  return lost + " and no pending file could be written: it is kept until the next record, and lost if the program "
                "ends first.";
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
  if (record_.command == "Diagnose") record_.remoteMac = MacHyphenText(ctx.RemoteMac);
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
  if (!outcome.reason.empty()) record_.decidedBy += " " + outcome.reason;
  if (outcome.version) log_.NoteVersion(target_, *outcome.version);
  return log_.Write(ctx_.AppDir, record_);
}

}  // namespace quillex
