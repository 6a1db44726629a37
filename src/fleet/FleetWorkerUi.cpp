#include "fleet/FleetWorkerUi.h"

#include <algorithm>
#include <chrono>

#include "core/FailureDetails.h"
#include "fleet/FleetDetails.h"

namespace quillex {

namespace {

// Enough of a tool's latest output to find its last line in.
constexpr std::size_t ProgressTail = 4096;
// A log line longer than this is kept cut (a tool's text can reach a line).
constexpr std::size_t LogLineLimit = 4096;
// How often a running tool's output is taken while it writes slowly.
constexpr std::chrono::milliseconds OutputTakenEvery{1000};

}  // namespace

void FleetRun::WorkerUi::SetTarget(std::size_t index) {
  target_ = index;
  tail_.clear();
  lastLine_.clear();
  trail_.Reset();
  const std::lock_guard lock(run_.mutex_);
  FleetTargetResult& row = run_.results_[index];
  row.lines.clear();
  row.linesDropped = false;
  row.boxCaption.clear();
  row.boxText.clear();
  row.boxIcon = BoxIcon::None;
  row.reason.clear();
  row.details.clear();
}

void FleetRun::WorkerUi::ShowMessage(const std::string& text, const std::string& caption, BoxIcon icon) {
  ShowMessageWithReason(text, caption, icon, {});
}

void FleetRun::WorkerUi::ShowMessageWithReason(const std::string& text, const std::string& caption, BoxIcon icon,
                                               const std::string& reason) {
  {
    const std::lock_guard lock(run_.mutex_);
    FleetTargetResult& row = run_.results_[target_];
    row.boxCaption = caption;
    row.boxText = text;
    row.boxIcon = icon;
    row.reason = reason;
    row.details = DetailsWithReason(text, caption, reason, &trail_);
  }
  FleetEvent event = FleetEvent::Make(FleetEvent::Kind::Box, target_, text);
  event.caption = caption;
  event.icon = icon;
  event.reason = reason;
  run_.Emit(std::move(event));
}

bool FleetRun::WorkerUi::AskYesNo(const std::string& text, const std::string& caption) {
  // Answered for the whole run before it started; the target's log says which way.
  const bool yes = run_.settings_.goOnAfterMismatch;
  if (!yes) trail_.NoteRefusal();
  FleetEvent event = FleetEvent::Make(FleetEvent::Kind::Question, target_, text);
  event.caption = caption;
  event.icon = BoxIcon::Warning;
  event.yes = yes;
  run_.Emit(std::move(event));
  return yes;
}

void FleetRun::WorkerUi::Wait(std::chrono::milliseconds duration) {
  std::unique_lock lock(run_.mutex_);
  run_.changed_.wait_for(lock, duration, [this] { return run_.stop_; });
}

void FleetRun::WorkerUi::ToolStarted(const std::string& toolName) {
  {
    const std::lock_guard lock(run_.mutex_);
    run_.results_[target_].step = toolName;
    stopDelivered_ = false;
  }
  tail_.clear();
  lastLine_.clear();
  run_.Emit(FleetEvent::Make(FleetEvent::Kind::Tool, target_, toolName));
}

// Sleeps until the tool ends, or Stop; no polling, so idle workers cost nothing. What a
// slow tool writes does not wake the worker: it is taken once a second (and whole at the
// tool's end), so sixteen flashes' progress lines cost one wake-up a second each. A tool
// that writes fast is read as it writes, and wakes the worker as before.
void FleetRun::WorkerUi::WaitForTool(ToolWake& wake, std::chrono::milliseconds timeout,
                                     const std::function<void()>& takeOutput) {
  {
    const std::lock_guard lock(run_.mutex_);
    if (run_.stop_ && !stopDelivered_) return;  // the runner asks at once
    waiting_ = &wake;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0 || wake.WaitFor(std::min(left, OutputTakenEvery))) break;
    if (takeOutput) takeOutput();
  }
  const std::lock_guard lock(run_.mutex_);
  waiting_ = nullptr;
}

void FleetRun::WorkerUi::ToolOutput(const std::string& bytes) {
  run_.Emit(FleetEvent::Make(FleetEvent::Kind::Output, target_, bytes));
  tail_ += bytes;
  if (tail_.size() > ProgressTail) tail_.erase(0, tail_.size() - ProgressTail);
  std::string line = LatestOutputLine(tail_);
  if (line.empty() || line == lastLine_) return;
  lastLine_ = line;
  FleetEvent event = FleetEvent::Make(FleetEvent::Kind::Progress, target_, std::move(line));
  event.percent = ProgressPercent(event.text);
  run_.Emit(std::move(event));
}

bool FleetRun::WorkerUi::ToolStopRequested() {
  const std::lock_guard lock(run_.mutex_);
  if (run_.stop_) stopDelivered_ = true;
  return run_.stop_;
}

void FleetRun::WorkerUi::ToolRunRecorded(const ToolRunRecord& record) {
  const std::lock_guard lock(run_.mutex_);
  ToolRunRecord kept = record;
  // Past the run's budget a run keeps the tail of each further output only: the lines
  // that tell why a tool ended are at its end.
  if (run_.toolOutputKept_ + kept.output.size() > run_.settings_.toolOutputBudget &&
      kept.output.size() > ToolOutputTailPastBudget) {
    kept.output.erase(0, kept.output.size() - ToolOutputTailPastBudget);
    kept.outputTruncated = true;
  }
  run_.toolOutputKept_ += kept.output.size();
  run_.results_[target_].toolRuns.push_back(std::move(kept));
}

void FleetRun::WorkerUi::Append(const std::string& line) {
  trail_.NoteLine(line);
  {
    const std::lock_guard lock(run_.mutex_);
    FleetTargetResult& row = run_.results_[target_];
    if (row.lines.size() < FleetLogLineCap) {
      row.lines.push_back(line.substr(0, LogLineLimit));
    } else {
      row.linesDropped = true;
    }
  }
  run_.Emit(FleetEvent::Make(FleetEvent::Kind::Line, target_, line));
}

}  // namespace quillex
