// One line test as the survey and the monitor run it: the unchanged Diagnose command from
// the A target to one B target, with its boxes kept as the sample's failure instead of
// being shown (a night of tests must not stop at a box), its log lines and tool runs kept
// for the details, and the SNR and PER read back as numbers.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/AppContext.h"
#include "core/ToolRun.h"
#include "diag/LineQuality.h"

namespace quillex {

class JobLog;

struct LineSample {
  std::chrono::system_clock::time_point time;  // when the test ended
  double seconds = 0;                          // how long it took
  Mac remote;
  bool ok = false;   // the test gave an SNR and a PER
  double snr = 0;    // dB; meaningful only when ok
  double per = 0;    // 0..1; meaningful only when ok
  std::string snrText, perText, pe;  // as the Diagnostic tab would show them
  LineQuality quality = LineQuality::Failed;
  std::string decidedBy;  // why it failed: the box's or the log's words; empty when ok
  std::vector<std::string> logLines;
  std::vector<ToolRunRecord> toolRuns;
};

struct LineTestSettings {
  std::string peSetting = "255";
  std::string decimalSeparator = ".";
  std::string interfaceName;  // as the interface list shows it, for the job record
  JobLog* jobs = nullptr;     // one Diagnose record per test when given
};

// Runs Diagnose from ctx.LocalMac to `remote` on ctx.CurrentIp. ctx.RemoteMac is set to
// `remote`, as the tab's fields would be. Boxes go nowhere but into the sample; every
// other call of the Ui (events, tool output, Stop Tool) reaches ctx.ui. `onLine`, when
// given, sees each log line as it is written.
LineSample RunLineTest(AppContext& ctx, const Mac& remote, const LineTestSettings& settings,
                       const std::function<void(const std::string&)>& onLine = {});

// A Ui that passes everything on to another, except that boxes are collected and the
// station choice is answered with none (the candidates are collected).
class CollectingUi : public Ui {
 public:
  explicit CollectingUi(Ui& inner) : inner_(inner) {}

  std::vector<std::string> boxes;       // "text" of each box, in order
  std::vector<std::string> candidates;  // what the station choice offered
  std::vector<ToolRunRecord> toolRuns;

  void ShowMessage(const std::string& text, const std::string&, BoxIcon) override { boxes.push_back(text); }
  void ShowMessageWithReason(const std::string& text, const std::string&, BoxIcon, const std::string& reason) override {
    boxes.push_back(reason.empty() ? text : text + " (" + reason + ")");
  }
  bool AskYesNo(const std::string& text, const std::string&) override {
    boxes.push_back(text);
    return false;
  }
  std::optional<std::size_t> ChooseRemoteTarget(const std::vector<std::string>& offered) override {
    candidates = offered;
    return std::nullopt;
  }
  void Wait(std::chrono::milliseconds duration) override { inner_.Wait(duration); }
  void PumpEvents() override { inner_.PumpEvents(); }
  void ToolStarted(const std::string& toolName) override { inner_.ToolStarted(toolName); }
  void ToolFinished() override { inner_.ToolFinished(); }
  void WaitForTool(ToolWake& wake, std::chrono::milliseconds timeout, const std::function<void()>& takeOutput) override {
    inner_.WaitForTool(wake, timeout, takeOutput);
  }
  bool TakesToolOutputEachSecond() const override { return inner_.TakesToolOutputEachSecond(); }
  void ToolOutput(const std::string& bytes) override { inner_.ToolOutput(bytes); }
  bool ToolStopRequested() override { return inner_.ToolStopRequested(); }
  ToolInput ToolInputSource() const override { return inner_.ToolInputSource(); }
  std::optional<std::string> TakeToolAnswer() override { return inner_.TakeToolAnswer(); }
  void ToolAnswerNotTaken() override { inner_.ToolAnswerNotTaken(); }
  void ToolRunRecorded(const ToolRunRecord& record) override {
    toolRuns.push_back(record);
    inner_.ToolRunRecorded(record);
  }
  CommandTrail* Trail() override { return inner_.Trail(); }

 private:
  Ui& inner_;
};

// The same context on another Ui: the interface, the targets and the folder.
AppContext ContextOn(Ui& ui, const AppContext& ctx);

}  // namespace quillex
