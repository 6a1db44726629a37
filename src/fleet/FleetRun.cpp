#include "fleet/FleetRun.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <variant>

#include "core/AppContext.h"
#include "core/DemoMark.h"
#include "core/PathText.h"
#include "fleet/FleetWorkerUi.h"
#include "fleet/WorkCopy.h"
#include "jobs/FolderLock.h"
#include "jobs/JobRun.h"
#include "target/VersionQuery.h"
#include "upgrade/Download.h"
#include "upgrade/ParamFiles.h"

namespace quillex {

namespace fs = std::filesystem;


int FleetWorkers(int asked, std::size_t targets) {
  const std::size_t cap = static_cast<std::size_t>(FleetWorkerCap);
  const std::size_t wanted = asked <= 0 ? targets : static_cast<std::size_t>(asked);
  return static_cast<int>(std::min({wanted, targets, cap}));
}

FleetRun::FleetRun(FleetSettings settings, std::vector<Mac> targets, EventHandler onEvent)
    : settings_(std::move(settings)), targets_(std::move(targets)), onEvent_(std::move(onEvent)) {
  results_.resize(targets_.size());
  for (std::size_t i = 0; i < targets_.size(); ++i) results_[i].mac = targets_[i];
}

FleetRun::~FleetRun() {
  Stop();
  Wait();
}

std::optional<std::string> FleetRun::Start() {
  startReason_.clear();
  if (targets_.empty()) return "No targets to upgrade.";
  // Two workers on one target would flash it twice at once, which can leave it unusable.
  for (auto at = targets_.begin(); at != targets_.end(); ++at) {
    if (std::find(targets_.begin(), at, *at) != at)
      return MacHyphenText(*at) + " is listed twice: a target is upgraded by one worker, once a run.";
  }
  std::error_code error;
  settings_.appDir = fs::absolute(settings_.appDir, error).lexically_normal();
  workers_ = FleetWorkers(settings_.workers, targets_.size());

  FolderLock::Refusal refusal;
  lock_ = FolderLock::Take(settings_.appDir, refusal);
  if (!lock_) return refusal.text;
  // What runs killed before their end left; a live run's copies (another program's, in
  // a folder that shares Reports) stay.
  RemoveDeadRuns(settings_.appDir);
  if (auto problem = PrepareStoredParameters()) {
    lock_.reset();
    return problem;
  }
  auto made = MakeRunFolder(settings_.appDir);
  if (auto* problem = std::get_if<std::string>(&made)) {
    lock_.reset();
    return *problem;
  }
  runLock_ = std::move(std::get<std::unique_ptr<FleetRunLock>>(made));
  runFolder_ = runLock_->folder();
  for (int worker = 0; worker < workers_; ++worker) {
    if (const auto problem = MakeWorkCopy(settings_.appDir, runFolder_ / std::to_string(worker + 1))) {
      runLock_.reset();
      RemoveCopies(runFolder_);
      RemoveDeadRuns(settings_.appDir);
      lock_.reset();
      return problem;
    }
  }

  jobs_ = std::make_unique<JobLog>(settings_.frontEnd);
  // The tools every target runs are those just copied: what they are is read once, not
  // from a whole tool file again for each target's record.
  jobs_->SetKernelIdentity(IdentifyKernel(settings_.appDir));
  running_ = workers_;
  for (int worker = 0; worker < workers_; ++worker) threads_.emplace_back([this, worker] { Work(worker); });
  return std::nullopt;
}

void FleetRun::Stop() {
  const std::lock_guard lock(mutex_);
  stop_ = true;
  for (WorkerUi* worker : active_) worker->WakeForStop();
  changed_.notify_all();
}

void FleetRun::StopStarting() {
  const std::lock_guard lock(mutex_);
  noMore_ = true;
  changed_.notify_all();
}

void FleetRun::HoldStarting(bool hold) {
  const std::lock_guard lock(mutex_);
  hold_ = hold;
  changed_.notify_all();
}

bool FleetRun::StartingStopped() const {
  const std::lock_guard lock(mutex_);
  return noMore_ || stop_;
}

bool FleetRun::StopRequested() const {
  const std::lock_guard lock(mutex_);
  return stop_;
}

void FleetRun::Wait() {
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

bool FleetRun::Ended() const {
  const std::lock_guard lock(mutex_);
  return ended_;
}

std::vector<FleetTargetResult> FleetRun::Results() const {
  const std::lock_guard lock(mutex_);
  return results_;
}

FleetTargetResult FleetRun::Result(std::size_t index) const {
  const std::lock_guard lock(mutex_);
  return results_.at(index);
}

std::string FleetRun::VersionBefore(std::size_t index) const {
  const std::lock_guard lock(mutex_);
  return results_.at(index).versionBefore;
}

FleetTally FleetRun::Tally() const {
  const std::lock_guard lock(mutex_);
  FleetTally tally;
  tally.targets = results_.size();
  for (const FleetTargetResult& row : results_) {
    switch (row.state) {
      case FleetState::Running: ++tally.running; break;
      case FleetState::NotRun: ++tally.notRun; break;
      case FleetState::Done:
        ++tally.done;
        if (row.verdict == Verdict::Ok) ++tally.ok;
        if (row.verdict == Verdict::Failed) ++tally.failed;
        if (row.verdict == Verdict::Refused) ++tally.refused;
        if (row.verdict == Verdict::Stopped) ++tally.stopped;
        break;
      case FleetState::Waiting: break;
    }
  }
  return tally;
}

void FleetRun::Emit(FleetEvent event) {
  const std::lock_guard lock(eventMutex_);
  if (onEvent_) onEvent_(event);
}

void FleetRun::Work(int worker) {
  const fs::path copy = runFolder_ / std::to_string(worker + 1);
  WorkerUi ui(*this);
  {
    const std::lock_guard lock(mutex_);
    active_.push_back(&ui);
  }
  for (;;) {
    std::size_t index = 0;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !hold_ || stop_ || noMore_; });
      if (stop_ || noMore_ || next_ >= targets_.size()) break;
      index = next_++;
      results_[index].state = FleetState::Running;
    }
    for (bool again = true; again;) {
      try {
        RunTarget(ui, copy, index);
      } catch (const std::exception& e) {
        // One target's trouble is its own: it fails, the others go on.
        {
          const std::lock_guard lock(mutex_);
          results_[index].state = FleetState::Done;
          results_[index].verdict = Verdict::Failed;
          results_[index].decidedBy = e.what();
        }
        Emit(FleetEvent::Make(FleetEvent::Kind::Finished, index, e.what()));
      }
      const std::lock_guard lock(mutex_);
      again = TryAgain(index);
      if (again) results_[index].state = FleetState::Running;
    }
  }
  bool last = false;
  {
    const std::lock_guard lock(mutex_);
    active_.erase(std::remove(active_.begin(), active_.end(), &ui), active_.end());
    last = --running_ == 0;
  }
  if (last) Finish();
}

bool FleetRun::TryAgain(std::size_t index) const {
  const FleetTargetResult& row = results_[index];
  return row.state == FleetState::Done && row.verdict == Verdict::Failed && row.tries <= settings_.retries && !stop_ &&
         !noMore_;
}

void FleetRun::RunTarget(WorkerUi& ui, const fs::path& copy, std::size_t index) {
  const Mac mac = targets_[index];
  const std::string macText = MacHyphenText(mac);
  ui.SetTarget(index);
  {
    const std::lock_guard lock(mutex_);
    ++results_[index].tries;
  }
  Emit(FleetEvent::Make(FleetEvent::Kind::Started, index, macText));

  // A context of its own for every target: nothing the previous target left (device
  // type, device information, version text) can be taken for this one's.
  AppContext ctx(ui, copy);
  ctx.CurrentIp = settings_.currentIp;
  ctx.UpgradeMac = mac;
  // The record is the main folder's, whatever folder the command ran in.
  AppContext recordCtx(ui, settings_.appDir);
  recordCtx.CurrentIp = settings_.currentIp;
  recordCtx.UpgradeMac = mac;

  std::optional<std::string> before;
  if (settings_.queryVersionFirst && QueryVersion(ctx, macText, &ui)) {
    before = ctx.TargetInfo.VersionText;
    const std::lock_guard lock(mutex_);
    results_[index].versionBefore = *before;  // shown while the Download runs
  }
  // The Download is a command of its own: what the version query met decides nothing.
  ui.Trail()->Reset();
  std::unique_ptr<JobRun> job;
  {
    const std::lock_guard lock(mutex_);
    job = std::make_unique<JobRun>(*jobs_, recordCtx, "Download", settings_.interfaceName, &ui);
  }
  if (settings_.queryVersionFirst) job->SetVersionBefore(before);
  const CommandOutcome outcome = DownloadFirmware(ctx, job.get());

  FleetEvent finished = FleetEvent::Make(FleetEvent::Kind::Finished, index, {});
  {
    const std::lock_guard lock(mutex_);
    finished.warning = job->Finish(outcome);
    FleetTargetResult& row = results_[index];
    const JobRecord& record = job->record();
    // The record's verdict: a failure in which Stop ended a tool is "stopped", as a
    // single Download's Stop Tool records it.
    finished.text = VerdictWord(record.verdict);
    row.state = FleetState::Done;
    row.verdict = record.verdict;
    row.versionBefore = record.versionBefore;
    row.versionAfter = record.versionAfter;
    row.decidedBy = record.decidedBy;
    row.seconds = record.seconds;
    row.record = record;
  }
  Emit(std::move(finished));
}

// The Ui of the run itself, before any worker: its boxes go to the front end as RunBox
// events, and the first error box is kept as the reason the run cannot start.
namespace {
class RunUi : public Ui {
 public:
  explicit RunUi(const std::function<void(FleetEvent)>& emit) : emit_(emit) {}
  void ShowMessage(const std::string& text, const std::string& caption, BoxIcon icon) override {
    // An error ends the run before it starts: the front end shows it as the reason.
    if (icon == BoxIcon::Error) {
      if (!error) error = text;
      return;
    }
    FleetEvent event = FleetEvent::Make(FleetEvent::Kind::RunBox, 0, text);
    event.caption = caption;
    event.icon = icon;
    emit_(std::move(event));
  }
  void ShowMessageWithReason(const std::string& text, const std::string& caption, BoxIcon icon,
                             const std::string& reason) override {
    if (icon == BoxIcon::Error && !error) errorReason = reason;
    ShowMessage(text, caption, icon);
  }
  bool AskYesNo(const std::string&, const std::string&) override { return false; }
  std::optional<std::size_t> ChooseRemoteTarget(const std::vector<std::string>&) override { return std::nullopt; }
  void Wait(std::chrono::milliseconds) override {}
  void PumpEvents() override {}
  std::optional<std::string> error;
  std::string errorReason;

 private:
  const std::function<void(FleetEvent)>& emit_;
};
}  // namespace

std::optional<std::string> FleetRun::PrepareStoredParameters() {
  const std::function<void(FleetEvent)> emit = [this](FleetEvent event) { Emit(std::move(event)); };
  RunUi ui(emit);
  AppContext ctx(ui, settings_.appDir);
  if (fs::exists(ScrambledParamPath(ctx))) return std::nullopt;
  // As a single Download does it in a new folder: the stored file made from the plain one
  // (with its Information box), the plain one written from it and, once the stored file
  // holds it, removed again. When that fails the plain file stays, as a Download leaves it:
  // it may be the only copy of the release's parameters.
  if (!PrepareParamFiles(ctx)) {
    startReason_ = ui.errorReason;
    return ui.error.value_or("Can't make the stored parameter file " + PathText(ScrambledParamPath(ctx)) + ".");
  }
  RemoveParamText(ctx);
  return std::nullopt;
}

void FleetRun::Finish() {
  std::vector<std::size_t> notRun;
  {
    const std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < results_.size(); ++i) {
      if (results_[i].state != FleetState::Waiting) continue;
      results_[i].state = FleetState::NotRun;
      notRun.push_back(i);
    }
  }
  for (const std::size_t index : notRun) Emit(FleetEvent::Make(FleetEvent::Kind::Finished, index, "not run"));

  // The run's lock goes first: a lock file held open cannot be removed on Windows, and
  // with every tool ended the run is over anyway.
  runLock_.reset();
  RemoveCopies(runFolder_);
  std::error_code ignored;
  fs::remove(FleetCopiesFolder(settings_.appDir), ignored);  // only when no other run's is there
  lock_.reset();
  {
    const std::lock_guard lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
  Emit(FleetEvent::Make(FleetEvent::Kind::RunEnded, 0, {}));
}

}  // namespace quillex
