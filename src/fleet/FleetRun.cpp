#include "fleet/FleetRun.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "core/AppContext.h"
#include "fleet/WorkCopy.h"
#include "jobs/FolderLock.h"
#include "jobs/JobRun.h"
#include "target/VersionQuery.h"
#include "upgrade/Download.h"

namespace quillex {

namespace fs = std::filesystem;

namespace {

// Enough of a tool's latest output to find its last line in.
constexpr std::size_t ProgressTail = 4096;

FleetEvent Event(FleetEvent::Kind kind, std::size_t target, std::string text) {
  FleetEvent event;
  event.kind = kind;
  event.target = target;
  event.text = std::move(text);
  return event;
}

}  // namespace

int FleetWorkers(int asked, std::size_t targets) {
  const std::size_t cap = static_cast<std::size_t>(FleetWorkerCap);
  const std::size_t wanted = asked <= 0 ? targets : static_cast<std::size_t>(asked);
  return static_cast<int>(std::min({wanted, targets, cap}));
}

// The person's side of one worker: nobody is asked anything while the run goes on.
class FleetRun::WorkerUi : public Ui, public LogPane {
 public:
  explicit WorkerUi(FleetRun& run) : run_(run) {}

  void SetTarget(std::size_t index) {
    target_ = index;
    tail_.clear();
    lastLine_.clear();
  }

  void ShowMessage(const std::string& text, const std::string& caption, BoxIcon icon) override {
    FleetEvent event = Event(FleetEvent::Kind::Box, target_, text);
    event.caption = caption;
    event.icon = icon;
    run_.Emit(std::move(event));
  }

  bool AskYesNo(const std::string& text, const std::string& caption) override {
    // Answered for the whole run before it started; the target's log says which way.
    FleetEvent event = Event(FleetEvent::Kind::Question, target_, text);
    event.caption = caption;
    event.icon = BoxIcon::Warning;
    event.yes = run_.settings_.goOnAfterMismatch;
    run_.Emit(std::move(event));
    return run_.settings_.goOnAfterMismatch;
  }

  std::optional<std::size_t> ChooseRemoteTarget(const std::vector<std::string>&) override { return std::nullopt; }

  void Wait(std::chrono::milliseconds duration) override {
    std::unique_lock lock(run_.mutex_);
    run_.changed_.wait_for(lock, duration, [this] { return run_.stop_; });
  }

  void PumpEvents() override {}

  void ToolStarted(const std::string& toolName) override {
    {
      const std::lock_guard lock(run_.mutex_);
      run_.results_[target_].step = toolName;
      stopDelivered_ = false;
    }
    tail_.clear();
    lastLine_.clear();
    run_.Emit(Event(FleetEvent::Kind::Tool, target_, toolName));
  }

  // Sleeps until the tool writes or ends, or Stop; no polling, so idle workers cost
  // nothing.
  void WaitForTool(ToolWake& wake, std::chrono::milliseconds timeout, const std::function<void()>&) override {
    {
      const std::lock_guard lock(run_.mutex_);
      if (run_.stop_ && !stopDelivered_) return;  // the runner asks at once
      waiting_ = &wake;
    }
    wake.WaitFor(timeout);
    const std::lock_guard lock(run_.mutex_);
    waiting_ = nullptr;
  }

  void ToolOutput(const std::string& bytes) override {
    run_.Emit(Event(FleetEvent::Kind::Output, target_, bytes));
    tail_ += bytes;
    if (tail_.size() > ProgressTail) tail_.erase(0, tail_.size() - ProgressTail);
    std::string line = LatestOutputLine(tail_);
    if (line.empty() || line == lastLine_) return;
    lastLine_ = line;
    FleetEvent event = Event(FleetEvent::Kind::Progress, target_, std::move(line));
    event.percent = ProgressPercent(event.text);
    run_.Emit(std::move(event));
  }

  bool ToolStopRequested() override {
    const std::lock_guard lock(run_.mutex_);
    if (run_.stop_) stopDelivered_ = true;
    return run_.stop_;
  }

  void ToolRunRecorded(const ToolRunRecord& record) override {
    const std::lock_guard lock(run_.mutex_);
    run_.results_[target_].toolRuns.push_back(record);
  }

  void Append(const std::string& line) override { run_.Emit(Event(FleetEvent::Kind::Line, target_, line)); }

  // Wakes the worker's wait for its tool so that it sees the Stop. mutex_ is held.
  void WakeForStop() {
    if (waiting_ != nullptr) waiting_->Notify(ToolActivity::Output);
  }

 private:
  FleetRun& run_;
  std::size_t target_ = 0;
  std::string tail_;
  std::string lastLine_;
  // Guarded by the run's mutex.
  ToolWake* waiting_ = nullptr;
  bool stopDelivered_ = false;
};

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
  if (targets_.empty()) return "No targets to upgrade.";
  std::error_code error;
  settings_.appDir = fs::absolute(settings_.appDir, error).lexically_normal();
  workers_ = FleetWorkers(settings_.workers, targets_.size());

  FolderLock::Refusal refusal;
  lock_ = FolderLock::Take(settings_.appDir, refusal);
  if (!lock_) return refusal.text;
  // With the folder's lock held no other run can be live: whatever is there is a dead
  // run's.
  RemoveLeftoverCopies(settings_.appDir);
  const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  runFolder_ = FleetCopiesFolder(settings_.appDir) / ("run-" + std::to_string(stamp));
  for (int worker = 0; worker < workers_; ++worker) {
    if (const auto problem = MakeWorkCopy(settings_.appDir, runFolder_ / std::to_string(worker + 1))) {
      RemoveLeftoverCopies(settings_.appDir);
      lock_.reset();
      return problem;
    }
  }

  jobs_ = std::make_unique<JobLog>(settings_.frontEnd);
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
      const std::lock_guard lock(mutex_);
      if (stop_ || noMore_ || next_ >= targets_.size()) break;
      index = next_++;
      results_[index].state = FleetState::Running;
    }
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
      Emit(Event(FleetEvent::Kind::Finished, index, e.what()));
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

void FleetRun::RunTarget(WorkerUi& ui, const fs::path& copy, std::size_t index) {
  const Mac mac = targets_[index];
  const std::string macText = MacHyphenText(mac);
  ui.SetTarget(index);
  Emit(Event(FleetEvent::Kind::Started, index, macText));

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
  std::unique_ptr<JobRun> job;
  {
    const std::lock_guard lock(mutex_);
    job = std::make_unique<JobRun>(*jobs_, recordCtx, "Download", settings_.interfaceName, &ui);
  }
  if (settings_.queryVersionFirst) job->SetVersionBefore(before);
  const CommandOutcome outcome = DownloadFirmware(ctx, job.get());

  FleetEvent finished = Event(FleetEvent::Kind::Finished, index, std::string(VerdictWord(outcome.verdict)));
  {
    const std::lock_guard lock(mutex_);
    finished.warning = job->Finish(outcome);
    FleetTargetResult& row = results_[index];
    const JobRecord& record = job->record();
    row.state = FleetState::Done;
    row.verdict = outcome.verdict;
    row.versionBefore = record.versionBefore;
    row.versionAfter = record.versionAfter;
    row.decidedBy = record.decidedBy;
    row.seconds = record.seconds;
    row.record = record;
  }
  Emit(std::move(finished));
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
  for (const std::size_t index : notRun) Emit(Event(FleetEvent::Kind::Finished, index, "not run"));

  RemoveCopies(runFolder_);
  std::error_code ignored;
  fs::remove(FleetCopiesFolder(settings_.appDir), ignored);  // only when no other run's is there
  lock_.reset();
  {
    const std::lock_guard lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
  Emit(Event(FleetEvent::Kind::RunEnded, 0, {}));
}

}  // namespace quillex
