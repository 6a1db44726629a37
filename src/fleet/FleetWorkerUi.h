// The person's side of one fleet worker (see FleetRun.h): nobody is asked anything while
// the run goes on. Private to the fleet's sources.
#pragma once

#include <string>

#include "core/CommandTrail.h"
#include "fleet/FleetRun.h"

namespace quillex {

class FleetRun::WorkerUi : public Ui, public LogPane {
 public:
  explicit WorkerUi(FleetRun& run) : run_(run) {}

  // A new try of a target starts: its trail, its progress and its row's details are new.
  void SetTarget(std::size_t index);

  void ShowMessage(const std::string& text, const std::string& caption, BoxIcon icon) override;
  void ShowMessageWithReason(const std::string& text, const std::string& caption, BoxIcon icon,
                             const std::string& reason) override;
  bool AskYesNo(const std::string& text, const std::string& caption) override;
  std::optional<std::size_t> ChooseRemoteTarget(const std::vector<std::string>&) override { return std::nullopt; }
  void Wait(std::chrono::milliseconds duration) override;
  void PumpEvents() override {}
  void ToolStarted(const std::string& toolName) override;
  void WaitForTool(ToolWake& wake, std::chrono::milliseconds timeout, const std::function<void()>& takeOutput) override;
  bool TakesToolOutputEachSecond() const override { return true; }
  void ToolOutput(const std::string& bytes) override;
  bool ToolStopRequested() override;
  // Nobody can answer a worker's tool: a tool that asks reads end-of-input and goes on
  // (or fails) instead of waiting for ever.
  ToolInput ToolInputSource() const override { return ToolInput::Null; }
  void ToolRunRecorded(const ToolRunRecord& record) override;
  CommandTrail* Trail() override { return &trail_; }

  void Append(const std::string& line) override;

  // Wakes the worker's wait for its tool so that it sees the Stop. The run's mutex is held.
  void WakeForStop() {
    if (waiting_ != nullptr) waiting_->Notify(ToolActivity::Output);
  }

 private:
  FleetRun& run_;
  std::size_t target_ = 0;
  std::string tail_;
  std::string lastLine_;
  CommandTrail trail_;
  // Guarded by the run's mutex.
  ToolWake* waiting_ = nullptr;
  bool stopDelivered_ = false;
};

}  // namespace quillex
