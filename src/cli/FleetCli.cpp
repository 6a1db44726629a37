#include "cli/FleetCli.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "cli/Cli.h"
#include "cli/TerminalText.h"
#include "core/MacFields.h"
#include "fleet/FleetRun.h"

namespace quillex::cli {

namespace {

std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return text;
}

// Writes every line of `text` to `to`, each after `prefix`.
void PassOn(std::ostream& to, const std::string& prefix, const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    to << prefix << line << '\n';
    if (end == std::string::npos) break;
    start = end + 1;
  }
  to << std::flush;
}

// One target's console: the serial fleet's formatting into buffers, passed on line by
// line with the target's MAC in front, so two targets' lines never mix within a line.
class TargetConsole {
 public:
  TargetConsole(ConsoleUi& console, const std::string& macText, bool prefixed)
      : console_(console),
        prefix_(prefixed && !console.json() ? macText + "  " : ""),
        ui_(out_, err_, console.json(), console.answerYes()) {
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
    const std::size_t end = toolLine_.find_last_of('\n');
    if (end == std::string::npos) return;
    PassOn(console_.err(), prefix_, toolLine_.substr(0, end));
    toolLine_.erase(0, end + 1);
  }

 private:
  ConsoleUi& console_;
  std::string prefix_;
  std::ostringstream out_;
  std::ostringstream err_;
  ConsoleUi ui_;
  TerminalStream toolOutput_;
  std::string toolLine_;
};

struct SummaryRow {
  std::string target, before, after, verdict, seconds;
};

void PrintSummary(ConsoleUi& console, const std::vector<SummaryRow>& rows) {
  const SummaryRow heading{"Target", "Version before", "Version after", "Verdict", "Seconds"};
  std::size_t widths[4] = {heading.target.size(), heading.before.size(), heading.after.size(), heading.verdict.size()};
  for (const SummaryRow& row : rows) {
    widths[0] = std::max(widths[0], row.target.size());
    widths[1] = std::max(widths[1], row.before.size());
    widths[2] = std::max(widths[2], row.after.size());
    widths[3] = std::max(widths[3], row.verdict.size());
  }
  const auto pad = [](const std::string& text, std::size_t width) { return text + std::string(width - text.size(), ' '); };
  const auto print = [&](const SummaryRow& row) {
    console.Line(pad(row.target, widths[0]) + "  " + pad(row.before, widths[1]) + "  " + pad(row.after, widths[2]) +
                 "  " + pad(row.verdict, widths[3]) + "  " + row.seconds);
  };
  console.Line("");
  print(heading);
  for (const SummaryRow& row : rows) print(row);
}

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
                       "upgrades one target after the other")
          ->expected(0, 1)
          ->check(CLI::Range(0, 1000000));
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
  const bool prefixed = FleetWorkers(download.asked, download.targets.size()) > 1;

  std::vector<std::unique_ptr<TargetConsole>> consoles;
  for (const Mac& mac : download.targets)
    consoles.push_back(std::make_unique<TargetConsole>(console, MacHyphenText(mac), prefixed));

  FleetRun* running = nullptr;
  const auto onEvent = [&](const FleetEvent& event) {
    if (event.kind == FleetEvent::Kind::RunEnded) return;
    TargetConsole& target = *consoles[event.target];
    ConsoleUi& ui = target.ui();
    switch (event.kind) {
      case FleetEvent::Kind::Line: ui.Append(event.text); break;
      case FleetEvent::Kind::Box: ui.ShowMessage(event.text, event.caption, event.icon); break;
      case FleetEvent::Kind::Question: ui.AskYesNo(event.text, event.caption); break;
      case FleetEvent::Kind::Output: target.ToolOutput(event.text); break;
      case FleetEvent::Kind::Finished:
        if (event.warning) ui.ReportError("Warning", *event.warning);
        if (event.text == "not run") {
          ui.Record({{"type", "result"}, {"verdict", "skipped"}});
          break;
        }
        if (event.text != "ok" && download.stopOnFailure) running->StopStarting();
        if (const FleetTargetResult result = running->Result(event.target); result.state == FleetState::Done) {
          const JobRecord& record = result.record;
          ui.Record({{"type", "result"},
                     {"verdict", std::string(VerdictWord(result.verdict))},
                     {"version_before", record.versionBefore},
                     {"version_after", record.versionAfter},
                     {"device_info", record.deviceInfo},
                     {"decided_by", record.decidedBy},
                     {"interface", record.interfaceName},
                     {"pc_address", record.pcAddress},
                     {"seconds", record.seconds}});
        }
        break;
      default: break;
    }
    target.Flush();
  };

  FleetRun run(settings, download.targets, onEvent);
  running = &run;
  if (const auto problem = run.Start()) {
    console.ReportError("Error", *problem);
    return ExitFailed;
  }
  run.Wait();

  console.SetJob("download", "");
  std::vector<SummaryRow> rows;
  bool anyFailed = false;
  for (const FleetTargetResult& result : run.Results()) {
    const std::string macText = MacHyphenText(result.mac);
    if (result.state != FleetState::Done) {
      anyFailed = true;
      rows.push_back({macText, "", "", "skipped", ""});
      continue;
    }
    const JobRecord& record = result.record;
    const std::string verdict(VerdictWord(result.verdict));
    anyFailed = anyFailed || result.verdict != Verdict::Ok;
    rows.push_back({macText, record.versionBefore, record.versionAfter, verdict, SecondsText(record.seconds)});
  }
  console.SetJob("download", "");
  PrintSummary(console, rows);
  nlohmann::json summary = nlohmann::json::array();
  for (const SummaryRow& row : rows) {
    summary.push_back({{"target", row.target}, {"version_before", row.before}, {"version_after", row.after},
                       {"verdict", row.verdict}, {"seconds", row.seconds}});
  }
  console.Record({{"type", "summary"}, {"targets", summary}});
  return anyFailed ? ExitFailed : ExitOk;
}

}  // namespace quillex::cli
