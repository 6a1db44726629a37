// The ports on a console: log lines on standard output as the window's log pane would
// show them, boxes on standard error as "Caption: text", the hardware question answered
// from the command line; what a target, a tool or a file said is made terminal-safe
// (TerminalText.h). With --json every one of them is instead one JSON object per line on
// standard output, tagged with the command and target it belongs to.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/TerminalText.h"
#include "core/Ports.h"

namespace quillex::cli {

class ConsoleUi : public Ui, public LogPane {
 public:
  ConsoleUi(std::ostream& out, std::ostream& err, bool json, bool answerYes);

  // Ui
  void ShowMessage(const std::string& text, const std::string& caption, BoxIcon icon) override;
  // The reason follows the box as a "reason:" line (a "reason" field with --json).
  void ShowMessageWithReason(const std::string& text, const std::string& caption, BoxIcon icon,
                             const std::string& reason) override;
  bool AskYesNo(const std::string& text, const std::string& caption) override;
  std::optional<std::size_t> ChooseRemoteTarget(const std::vector<std::string>& candidates) override;
  void Wait(std::chrono::milliseconds duration) override;
  void PumpEvents() override {}
  // What a tool prints goes to the process's standard error as it comes, so a technician
  // sees the flash's progress while standard output keeps only the log lines.
  void ToolOutput(const std::string& bytes) override;
  // The tools' standard input: this program's own unless set otherwise (ChooseToolInput).
  ToolInput ToolInputSource() const override { return toolInput_; }
  void SetToolInput(ToolInput input) { toolInput_ = input; }

  // LogPane
  void Append(const std::string& line) override;

  // What the records that follow belong to: "download" and "02-A7-3C-00-00-01", say. A
  // new job starts: its CommandTrail is new too.
  void SetJob(const std::string& command, const std::string& target);
  // Names another target for the records that follow, within the same job.
  void SetTarget(const std::string& target) { target_ = target; }

  CommandTrail* Trail() override { return &trail_; }

  // Every error or warning that reaches the console goes through here: a box with the
  // error icon, a usage mistake, a record that could not be written. `caption` is the
  // box's caption or the word that leads the line.
  void ReportError(const std::string& caption, const std::string& text, const std::string& reason = {});

  // Something the technician should know that is not an error (a job record kept
  // aside): "Note: " and the text on standard error, or a "note" record with --json.
  void Note(const std::string& text);

  // A line of the command's own output: plain on standard output, or ignored with
  // --json, where Record carries the same facts.
  void Line(const std::string& text);
  // One JSON object on standard output (--json only); "command" and "target" are added,
  // and "demo": true while the folder's targets are simulated (SetDemo).
  void Record(nlohmann::json record);
  void SetDemo(bool demo) { demo_ = demo; }
  bool demo() const { return demo_; }

  bool json() const { return json_; }
  bool answerYes() const { return answerYes_; }
  // The streams it writes to, for output that is passed on whole (a fleet's prefixed lines).
  std::ostream& out() { return out_; }
  std::ostream& err() { return err_; }
  // An error box has been shown since the last SetJob.
  bool errorShown() const { return errorShown_; }
  // The candidates the last remote-target choice offered (none was taken).
  const std::vector<std::string>& offeredCandidates() const { return offered_; }

 private:
  std::ostream& out_;
  std::ostream& err_;
  bool json_;
  bool demo_ = false;
  bool answerYes_;
  ToolInput toolInput_ = ToolInput::Inherit;
  std::string command_;
  std::string target_;
  bool errorShown_ = false;
  std::vector<std::string> offered_;
  CommandTrail trail_;
  TerminalStream toolOutput_;
};

}  // namespace quillex::cli
