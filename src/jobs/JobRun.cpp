#include "jobs/JobRun.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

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

// How much of a pending file is read: thousands of records. A larger one is no file of
// ours; it is left as it is, and said.
constexpr std::size_t PendingFileLimit = 16 * 1024 * 1024;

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
  std::vector<std::filesystem::path> pending{PendingJobsPath(appDir)};
  if (const auto user = UserPendingJobsPath(appDir, userFolder_); !user.parent_path().empty()) pending.push_back(user);

  // Each pending file is taken under its lock (the one its appenders take) and held until
  // its records are in jobs.csv and it is removed, or until this record has joined it: a
  // second program writing at the same time waits, and neither merges the other's records
  // twice nor loses them. Its lines are checked field by field as this program's own are.
  std::vector<std::unique_ptr<platform::HeldFile>> held(pending.size());
  std::string lines;
  std::string leftAlone;  // pending files that could not be merged, and why
  for (std::size_t i = 0; i < pending.size(); ++i) {
    auto taken = platform::HeldFile::Take(pending[i], busyWait_);
    std::optional<std::string> why;
    if (!taken.ok()) {
      why = taken.failure().kind == platform::FailureKind::Busy ? "another program holds it"
                                                                 : taken.failure().detail;
    } else if (taken.value()) {
      auto content = taken.value()->Read(PendingFileLimit);
      if (!content.ok()) {
        why = content.failure().detail;
      } else if (content.value().cut) {
        why = "it is over 16 MiB, which no pending file of this program reaches";
      } else {
        lines += RecordLinesAsRead(content.value().bytes);
        held[i] = std::move(taken.value());
      }
    }
    if (why) leftAlone += " " + PathText(pending[i]) + " was left as it is (" + *why + ").";
  }
  lines += unsaved_;
  const std::string line = JobCsvLine(record);
  lines += line;

  std::error_code ignored;
  std::filesystem::create_directories(jobsFile.parent_path(), ignored);  // the append says what failed
  const auto failure = platform::AppendWhole(jobsFile, JobCsvStart(), lines, {busyWait_, {}, false});
  if (!failure) {
    for (auto& file : held) {
      if (file) (void)file->Remove();
    }
    unsaved_.clear();
    if (leftAlone.empty()) return std::nullopt;
    return "The job record of this " + record.command + " is in " + PathText(jobsFile) +
           "; records kept aside earlier are not:" + leftAlone;
  }

  const std::string why = failure->kind == platform::FailureKind::Busy
                              ? "another program, a spreadsheet perhaps, holds it open"
                              : failure->detail;
  const std::string lost = "The job record of this " + record.command + " is not in " + PathText(jobsFile) +
                           " yet (" + why + ")";
  // What only memory held, and this record, join the records already kept aside: after
  // them in the last pending file that holds any (so the next merge keeps their order),
  // else in the first pending file that takes them. Pending files stay as they were.
  const std::string fresh = unsaved_ + line;
  std::vector<std::size_t> order;
  for (std::size_t i = pending.size(); i-- > 0;) {
    if (held[i]) order.push_back(i);
  }
  for (std::size_t i = 0; i < pending.size(); ++i) {
    if (!held[i]) order.push_back(i);
  }
  for (const std::size_t i : order) {
    const auto problem = held[i] ? held[i]->Append(fresh)
                                 : platform::AppendWhole(pending[i], JobCsvStart(), fresh, {busyWait_, {}, true});
    if (problem) continue;
    unsaved_.clear();
    return lost + ": it is kept in " + PathText(pending[i]) + " and goes into jobs.csv before the next record." +
           leftAlone;
  }
  unsaved_ = fresh;
  return lost + " and no pending file could be written: it is kept until the next record, and lost if the program "
                "ends first." + leftAlone;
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
  const KernelIdentity identity =
      log.KnownKernelIdentity() ? *log.KnownKernelIdentity() : IdentifyKernel(ctx.AppDir);
  record_.demo = identity.simulatedTools;
  record_.demoMismatch = identity.Mismatch();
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
