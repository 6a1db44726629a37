#include "cli/FleetCli.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <sstream>

#include "cli/Cli.h"
#include "cli/FleetSummary.h"
#include "cli/TerminalText.h"
#include "core/MacFields.h"
#include "fleet/FleetRun.h"
#include "platform/interrupt.h"

namespace quillex::cli {

namespace {

// A tool line held longer than this without a line end is passed on as it stands: a tool
// that writes without newlines must not grow our memory.
constexpr std::size_t ToolLineLimit = 4096;

// Writes every line of `text` to `to`, each after `prefix`.
void PassOn(std::ostream& to, const std::string& prefix, const std::string& text) {
  std::string lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines += prefix + text.substr(start, end == std::string::npos ? std::string::npos : end - start) + '\n';
    if (end == std::string::npos) break;
    start = end + 1;
  }
  to << lines << std::flush;
}

// One target's console: the serial fleet's formatting into buffers, passed on line by
// line with the target's MAC in front, so two targets' lines never mix within a line.
// The tools' lines on standard error always carry the MAC; the log lines carry it when
// several workers run (JSON records name their target themselves).
class TargetConsole {
 public:
  TargetConsole(ConsoleUi& console, const std::string& macText, bool prefixed)
      : console_(console),
        prefix_(prefixed && !console.json() ? macText + "  " : ""),
        toolPrefix_(macText + "  "),
        ui_(out_, err_, console.json(), console.answerYes()) {
    ui_.SetDemo(console.demo());
    ui_.SetJob("download", macText);
  }

  ConsoleUi& ui() { return ui_; }

  // Passes on what the last calls wrote.
  void Flush() {
    if (const std::string text = out_.str(); !text.empty()) PassOn(console_.out(), prefix_, text);
    if (const std::string text = err_.str(); !text.empty()) PassOn(console_.err(), prefix_, text);
    out_.str({});
    err_.str({});
  }

  // The tool's output as it comes, a whole line at a time, made terminal-safe as the
  // serial Download's is.
  void ToolOutput(const std::string& bytes) {
    toolLine_ += toolOutput_.Take(bytes);
    // Whole lines go on as they are, each at most ToolLineLimit long, in one write.
    std::string lines;
    std::size_t start = 0;
    for (std::size_t end; (end = toolLine_.find('\n', start)) != std::string::npos; start = end + 1) {
      std::size_t at = start;
      do {
        const std::size_t piece = std::min(ToolLineLimit, end - at);
        lines += toolPrefix_ + toolLine_.substr(at, piece) + '\n';
        at += piece;
      } while (at < end);
    }
    toolLine_.erase(0, start);
    while (toolLine_.size() > ToolLineLimit) {
      lines += toolPrefix_ + toolLine_.substr(0, ToolLineLimit) + '\n';
      toolLine_.erase(0, ToolLineLimit);
    }
    if (!lines.empty()) console_.err() << lines << std::flush;
  }

  // What the tool wrote after its last line end, once it ended.
  void ToolEnded() {
    if (toolLine_.empty()) return;
    PassOn(console_.err(), toolPrefix_, toolLine_);
    toolLine_.clear();
  }

 private:
  ConsoleUi& console_;
  std::string prefix_;
  std::string toolPrefix_;
  std::ostringstream out_;
  std::ostringstream err_;
  ConsoleUi ui_;
  TerminalStream toolOutput_;
  std::string toolLine_;
};

}  // namespace

int FleetOptions::Asked() const {
  if (option == nullptr || option->count() == 0) return 1;
  // Given alone, the option holds no word (or an empty one).
  if (parallel.empty() || parallel.front().empty()) return 0;
  return std::stoi(parallel.front());
}

void AddFleetOptions(CLI::App* download, FleetOptions& fleet) {
  fleet.option =
      download
          ->add_option("--parallel", fleet.parallel,
                       "Upgrade N targets at once, each in a work copy of the folder (alone or 0: one per target, at "
                       "most 32). Needs a tool set that can run several copies of itself at once; the default, 1, "
                       "upgrades one target after the other. The first Ctrl+C lets the running targets finish, a "
                       "second stops them")
          ->expected(0, 1)
          ->check(CLI::Range(0, 1000000));
  download
      ->add_option("--retry", fleet.retries,
                   "Try a target whose Download failed up to N more times (each try has its own record; a refused "
                   "or stopped target is not tried again)")
      ->check(CLI::Range(0, 100));
}

int RunParallelDownload(ConsoleUi& console, AppContext& ctx, const ParallelDownload& download) {
  console.SetJob("download", "");
  std::array<std::string, 6> fields;
  for (std::size_t i = 0; i < fields.size(); ++i) fields[i] = HexByteText(download.targets.front().bytes[i]);
  if (!ReadUpgradeTarget(ctx, download.interfaceRow, fields)) return ExitNotReady;

  FleetSettings settings;
  settings.appDir = ctx.AppDir;
  settings.currentIp = ctx.CurrentIp;
  settings.interfaceName = download.interfaceText;
  settings.frontEnd = FrontEnd::CommandLine;
  settings.workers = download.asked;
  settings.goOnAfterMismatch = download.yes;
  settings.queryVersionFirst = download.readVersionFirst;
  settings.retries = download.retries;
  const bool prefixed = FleetWorkers(download.asked, download.targets.size()) > 1;

  std::vector<std::unique_ptr<TargetConsole>> consoles;
  for (const Mac& mac : download.targets)
    consoles.push_back(std::make_unique<TargetConsole>(console, MacHyphenText(mac), prefixed));

  FleetRun* running = nullptr;
  const auto onEvent = [&](const FleetEvent& event) {
    if (event.kind == FleetEvent::Kind::RunEnded) return;
    if (event.kind == FleetEvent::Kind::RunBox) {
      console.ShowMessage(event.text, event.caption, event.icon);
      return;
    }
    TargetConsole& target = *consoles[event.target];
    ConsoleUi& ui = target.ui();
    switch (event.kind) {
      case FleetEvent::Kind::Started: ui.SetJob("download", MacHyphenText(download.targets[event.target])); break;
      case FleetEvent::Kind::Line: ui.Append(event.text); break;
      case FleetEvent::Kind::Box: ui.ShowMessageWithReason(event.text, event.caption, event.icon, event.reason); break;
      case FleetEvent::Kind::Question: ui.AskYesNo(event.text, event.caption); break;
      case FleetEvent::Kind::Output: target.ToolOutput(event.text); break;
      case FleetEvent::Kind::Tool: target.ToolEnded(); break;  // the previous tool's last words
      case FleetEvent::Kind::Finished:
        target.ToolEnded();
        if (event.warning) ui.ReportError("Warning", *event.warning);
        if (event.text == "not run") {
          ui.Record(NotRunResultRecord());
          break;
        }
        if (const FleetTargetResult result = running->Result(event.target); result.state == FleetState::Done) {
          if (result.verdict != Verdict::Ok && download.stopOnFailure) running->StopStarting();
          ui.Record(DownloadResultRecord(result.record));
        }
        break;
      default: break;
    }
    target.Flush();
  };

  FleetRun run(settings, download.targets, onEvent);
  running = &run;
  if (const auto problem = run.Start()) {
    console.ReportError("Error", *problem, run.StartReason());
    return ExitFailed;
  }
  {
    // Ctrl+C: first the running targets finish, then (again) their tools are stopped.
    std::mutex said;
    const platform::InterruptWatch interrupts([&](int presses) {
      const std::lock_guard lock(said);
      if (presses == 1) {
        console.err() << "Ctrl+C: the running targets finish, no further target starts. Press Ctrl+C again to "
                         "stop their tools now.\n"
                      << std::flush;
        run.StopStarting();
      } else if (presses == 2) {
        console.err() << "Ctrl+C again: stopping the running tools now; a stopped flash can leave its target "
                         "unusable until it is flashed again.\n"
                      << std::flush;
        run.Stop();
      }
    });
    run.Wait();
  }

  std::vector<FleetRow> rows;
  bool anyFailed = false;
  for (const FleetTargetResult& result : run.Results()) {
    const std::string macText = MacHyphenText(result.mac);
    if (result.state != FleetState::Done) {
      anyFailed = true;
      rows.push_back({macText, "", "", "not run", std::nullopt});
      continue;
    }
    const JobRecord& record = result.record;
    anyFailed = anyFailed || result.verdict != Verdict::Ok;
    rows.push_back({macText, record.versionBefore, record.versionAfter, std::string(VerdictWord(result.verdict)),
                    record.seconds});
  }
  console.SetJob("download", "");
  PrintFleetSummary(console, rows);
  return anyFailed ? ExitFailed : ExitOk;
}

}  // namespace quillex::cli
