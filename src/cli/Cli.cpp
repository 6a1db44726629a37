#include "cli/Cli.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/CliFolder.h"
#include "cli/CliSession.h"
#include "cli/CliWords.h"
#include "cli/ConsoleUi.h"
#include "cli/FleetCli.h"
#include "cli/FleetSummary.h"
#include "cli/LineCli.h"
#include "cli/HeldFolder.h"
#include "cli/MacFile.h"
#include "cli/MacList.h"
#include "cli/ToolInputChoice.h"
#include "core/AppContext.h"
#include "core/BuildInfo.h"
#include "core/MacFields.h"
#include "core/PathText.h"
#include "diag/Diagnose.h"
#include "diag/MacQuery.h"
#include "diag/StationQuery.h"
#include "jobs/JobRun.h"
#include "net/InterfaceList.h"
#include "net/InterfaceStatus.h"
#include "target/VersionQuery.h"
#include "upgrade/Download.h"

namespace quillex::cli {

namespace {

namespace fs = std::filesystem;

// Shown as the footer of the help. Scripts rely on these numbers, so the text has to change
// together with the Exit values that the Run functions return.
const char* const ExitStatusHelp =
    "Exit status:\n"
    "  0  every target succeeded\n"
    "  1  a command failed (for a fleet: at least one target failed)\n"
    "  2  usage error (the message names the bad argument)\n"
    "  3  the interface is not ready or has no address\n";

// CLI11 keeps references to these fields and writes them during the parse, and Session keeps a
// reference to the whole, so the object must outlive both. Several subcommands write the same
// interfaceText and macTexts; that works because at most one subcommand is accepted per run.
struct Options {
  std::string folder;  // empty: chosen as the window chooses it
  bool demo = false;
  bool json = false;
  std::string interfaceText;
  std::vector<std::string> macTexts;
  std::string macsFile;
  bool yes = false;
  bool noInput = false;
  bool readVersionFirst = false;
  bool stopOnFailure = false;
  std::string remoteText;
  // Stays text: RunDiagnose hands it to Diagnose without parsing it, and the help shows this
  // default.
  std::string pe = "255";
  FleetOptions fleet;
};

// A mistake in the command line: said on standard error, with the way to the help.
struct UsageError {
  std::string message;
};

// Returns the status as well as writing the message, so that a caller can end with "return
// Usage(...)".
int Usage(std::ostream& err, const std::string& message, bool json) {
  WriteUsageError(err, message, json, ExitUsage);
  return ExitUsage;
}

// Splits a parsed address back into six byte texts, the form in which ReadUpgradeTarget and
// ReadDiagTargets take the window's fields.
std::array<std::string, 6> FieldTexts(const Mac& mac) {
  std::array<std::string, 6> fields;
  for (std::size_t i = 0; i < fields.size(); ++i) fields[i] = HexByteText(mac.bytes[i]);
  return fields;
}

// Needs no ready interface: an interface that is not ready is listed with its caption and does not
// change the exit status. Only a failure to list them ends the command with ExitFailed, where
// ReadyInterface answers the same failure with ExitNotReady.
int RunInterfaces(Session& session) {
  ConsoleUi& console = session.console();
  console.SetJob("interfaces", "");
  if (!session.ListInterfaces()) return ExitFailed;
  for (std::size_t row = 0; row < session.items().size(); ++row) {
    const InterfaceStatus status = ShowInterfaceStatus(session.ctx(), static_cast<int>(row));
    const InterfaceEntry& entry = session.ctx().Interfaces[row];
    const std::string caption = status.panel ? status.panel->caption : " (no adapter)";
    console.Line(session.items()[row] + "  " + caption);
    // The number counts from 1, as FindInterface expects it: row 0 is written as 1, and
    // "--interface 1" leads back to row 0. The address is left empty unless the interface is
    // ready.
    console.Record({{"type", "interface"},
                    {"number", row + 1},
                    {"name", entry.DeviceName},
                    {"text", entry.Description},
                    {"status", caption},
                    {"ready", status.ready},
                    {"address", status.ready ? entry.IpText : ""}});
  }
  if (session.items().empty()) console.Line("No interfaces.");
  return ExitOk;
}

int RunDownload(Session& session, const std::vector<Mac>& targets, const Options& options) {
  ConsoleUi& console = session.console();
  console.SetJob("download", "");
  const auto ready = session.ReadyInterface();
  if (const auto* status = std::get_if<ExitStatus>(&ready)) return *status;
  const int row = std::get<int>(ready);
  AppContext& ctx = session.ctx();
  if (options.fleet.Asked() != 1) {
    return RunParallelDownload(console, ctx, {targets, options.fleet.Asked(), session.InterfaceText(row), row,
                                              options.yes, options.stopOnFailure, options.readVersionFirst,
                                              options.fleet.retries});
  }
  JobLog jobs(FrontEnd::CommandLine);

  std::vector<FleetRow> rows;
  bool anyFailed = false;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const std::string macText = MacHyphenText(targets[i]);
    if (anyFailed && options.stopOnFailure) {
      rows.push_back({macText, "", "", "not run", std::nullopt});
      console.SetJob("download", macText);
      console.Record(NotRunResultRecord());
      continue;
    }
    // A failed target is tried again up to --retry times; each try has its record.
    for (int attempt = 0;; ++attempt) {
      console.SetJob("download", macText);
      // What the last target left must not be taken for this one's, in its lines or record.
      ctx.TargetInfo = TargetRecord();
      if (!ReadUpgradeTarget(ctx, row, FieldTexts(targets[i]))) {
        rows.push_back({macText, "", "", "failed", std::nullopt});
        break;
      }
      JobRun job(jobs, ctx, "Download", session.InterfaceText(row), &console);
      // The window's Download runs no version query first, nor does this one unless asked:
      // the version before is then the last one this run read of the target.
      if (options.readVersionFirst) job.SetVersionBefore(ReadVersionFirst(ctx, macText, &console));
      const CommandOutcome outcome = DownloadFirmware(ctx, &job);
      if (const auto note = job.Finish(outcome)) console.Note(*note);
      const JobRecord& record = job.record();
      console.Record(DownloadResultRecord(record));
      if (record.verdict == Verdict::Failed && attempt < options.fleet.retries) continue;
      rows.push_back({macText, record.versionBefore, record.versionAfter, std::string(VerdictWord(record.verdict)),
                      record.seconds});
      break;
    }
    anyFailed = anyFailed || rows.back().verdict != "ok";
  }

  console.SetJob("download", "");
  PrintFleetSummary(console, rows);
  return anyFailed ? ExitFailed : ExitOk;
}

int RunVersion(Session& session, const Mac& target) {
  ConsoleUi& console = session.console();
  const std::string macText = MacHyphenText(target);
  console.SetJob("version", macText);
  const auto ready = session.ReadyInterface();
  if (const auto* status = std::get_if<ExitStatus>(&ready)) return *status;
  const int row = std::get<int>(ready);
  AppContext& ctx = session.ctx();
  if (!ReadUpgradeTarget(ctx, row, FieldTexts(target))) return ExitNotReady;

  JobLog jobs(FrontEnd::CommandLine);
  JobRun job(jobs, ctx, "Get Version", session.InterfaceText(row), &console);
  const CommandOutcome outcome = GetVersion(ctx, &job);
  if (const auto note = job.Finish(outcome)) console.Note(*note);
  const JobRecord& record = job.record();
  console.Record({{"type", "result"},
                  {"verdict", VerdictWord(outcome.verdict)},
                  {"version", record.versionAfter},
                  {"device_info", record.deviceInfo},
                  {"decided_by", record.decidedBy},
                  {"interface", record.interfaceName},
                  {"pc_address", record.pcAddress},
                  {"seconds", JsonSeconds(record.seconds)}});
  return outcome.verdict == Verdict::Ok ? ExitOk : ExitFailed;
}

int RunQueryMac(Session& session) {
  ConsoleUi& console = session.console();
  console.SetJob("query-mac", "");
  const auto ready = session.ReadyInterface();
  if (const auto* status = std::get_if<ExitStatus>(&ready)) return *status;
  AppContext& ctx = session.ctx();
  // The window reads its MAC fields first; what they hold is replaced by the answer.
  if (!ReadUpgradeTarget(ctx, std::get<int>(ready), FieldTexts(ctx.UpgradeMac))) return ExitNotReady;
  // The query returns just a Mac, which cannot say that it failed. Success is therefore read from
  // the console: if an error was shown, the returned address is not used and the record's mac
  // stays empty.
  const Mac found = UpgradeMacQuery(ctx, &console);
  const bool ok = !console.errorShown();
  console.Record({{"type", "result"}, {"verdict", ok ? "ok" : "failed"}, {"mac", ok ? MacHyphenText(found) : ""}});
  return ok ? ExitOk : ExitFailed;
}

// The local address may be the default Mac, since --mac is optional here; what is reported is the
// pair the query returns.
int RunStations(Session& session, const Mac& local) {
  ConsoleUi& console = session.console();
  console.SetJob("stations", MacHyphenText(local));
  const auto ready = session.ReadyInterface();
  if (const auto* status = std::get_if<ExitStatus>(&ready)) return *status;
  AppContext& ctx = session.ctx();
  std::array<std::string, 12> fields;
  const auto localFields = FieldTexts(local);
  // The remote half is filled with a default Mac, because ReadDiagTargets takes twelve fields: 0
  // to 5 for the local address and 6 to 11 for the remote one.
  const auto remoteFields = FieldTexts(Mac{});
  std::copy(localFields.begin(), localFields.end(), fields.begin());
  std::copy(remoteFields.begin(), remoteFields.end(), fields.begin() + 6);
  if (!ReadDiagTargets(ctx, std::get<int>(ready), fields)) return ExitNotReady;

  const DiagTargets found = DiagMacQuery(ctx);
  const bool ok = !console.errorShown();
  // Filled when the query offered several remote stations. Nobody chose one then, so found.remote
  // is not reported: the text lists the candidates, and the record leaves remote empty and gives
  // them in candidates.
  const auto& candidates = console.offeredCandidates();
  if (ok) console.SetTarget(MacHyphenText(found.local));  // the result is the A target's
  if (ok) {
    console.Line("A target (local): " + MacHyphenText(found.local));
    if (candidates.empty()) {
      console.Line("B target (remote): " + MacHyphenText(found.remote));
    } else {
      console.Line("B targets (remote), none chosen; give one as --remote to diagnose:");
      for (const std::string& candidate : candidates) console.Line("  " + candidate);
    }
  }
  nlohmann::json record{{"type", "result"}, {"verdict", ok ? "ok" : "failed"}};
  if (ok) {
    record["local"] = MacHyphenText(found.local);
    record["remote"] = candidates.empty() ? MacHyphenText(found.remote) : "";
    record["candidates"] = candidates;
  }
  console.Record(record);
  return ok ? ExitOk : ExitFailed;
}

int RunDiagnose(Session& session, const Mac& local, const Mac& remote, const std::string& pe) {
  ConsoleUi& console = session.console();
  console.SetJob("diagnose", MacHyphenText(local));
  const auto ready = session.ReadyInterface();
  if (const auto* status = std::get_if<ExitStatus>(&ready)) return *status;
  AppContext& ctx = session.ctx();
  std::array<std::string, 12> fields;
  const auto localFields = FieldTexts(local);
  const auto remoteFields = FieldTexts(remote);
  std::copy(localFields.begin(), localFields.end(), fields.begin());
  std::copy(remoteFields.begin(), remoteFields.end(), fields.begin() + 6);
  if (!ReadDiagTargets(ctx, std::get<int>(ready), fields)) return ExitNotReady;

  JobLog jobs(FrontEnd::CommandLine);
  JobRun job(jobs, ctx, "Diagnose", session.InterfaceText(std::get<int>(ready)), &console, ctx.LocalMac);
  job.SetVersionBefore(std::nullopt);  // a line test reads no version
  CommandOutcome outcome;
  Diagnose(ctx, pe, ".", &job, {}, &outcome);
  if (const auto warning = job.Finish(outcome)) console.ReportError("Warning", *warning);
  // The "0"s the window's fields show after a failure are no measurement: a script
  // reading SNR must not take them for one.
  const bool ok = outcome.verdict == Verdict::Ok && !console.errorShown();
  if (ok) {
    console.Line("SNR: " + outcome.snr);
    console.Line("PER: " + outcome.per);
    console.Line("PE: " + outcome.pe);
  }
  const auto value = [&](const std::string& text) { return ok ? nlohmann::json(text) : nlohmann::json(nullptr); };
  console.Record({{"type", "result"},
                  {"verdict", VerdictWord(job.record().verdict)},
                  {"remote", MacHyphenText(remote)},
                  {"snr", value(outcome.snr)},
                  {"per", value(outcome.per)},
                  {"pe", value(outcome.pe)},
                  {"decided_by", job.record().decidedBy},
                  {"seconds", JsonSeconds(job.record().seconds)}});
  return ok ? ExitOk : ExitFailed;
}

// The MAC an option names, or the usage error that names the option.
std::variant<Mac, UsageError> MacOption(const std::string& option, const std::string& text) {
  if (const auto mac = ParseMacText(text)) return *mac;
  return UsageError{option + ": '" + text + "' is not a MAC address (write it 02-A7-3C-00-00-01 or 02:a7:3c:00:00:01)"};
}

std::variant<std::vector<Mac>, UsageError> FleetTargets(const Options& options) {
  std::vector<Mac> targets;
  for (const std::string& text : options.macTexts) {
    auto mac = MacOption("--mac", text);
    if (auto* problem = std::get_if<UsageError>(&mac)) return *problem;
    if (std::find(targets.begin(), targets.end(), std::get<Mac>(mac)) != targets.end())
      return UsageError{"--mac: '" + text + "' is given twice (a target is upgraded once a run)"};
    targets.push_back(std::get<Mac>(mac));
  }
  if (!options.macsFile.empty()) {
    auto list = ReadMacFile(PathFromText(options.macsFile), options.macsFile);
    if (auto* problem = std::get_if<std::string>(&list)) return UsageError{"--macs: " + *problem};
    targets = std::get<std::vector<Mac>>(std::move(list));
  }
  if (targets.empty()) return UsageError{"download: give the targets with --mac or --macs"};
  return targets;
}

}  // namespace

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err, NetworkPort& network) {
  Options options;
  const bool json = JsonRequested(argc, argv);
  CLI::App app{std::string(ProgramTitle) + ", command line: the window's commands for scripts and fleets.",
               "quillex-cli"};
  app.set_version_flag("--version", "quillex-cli " + std::string(ProgramVersion));
  app.require_subcommand(0, 1);
  app.fallthrough();
  app.footer(ExitStatusHelp);
  CLI::Option* folder =
      app.add_option("--folder", options.folder,
                     "The folder that holds Kernel and Tool (default: the current one when it holds Kernel, else "
                     "an installed program's work folder)")
          ->check(CLI::ExistingDirectory);
  app.add_flag("--demo", options.demo, "Work in your demo folder, whose simulated tool set answers for simulated targets")
      ->excludes(folder);
  app.add_flag("--json", options.json, "One JSON object per line on standard output instead of text");
  app.add_flag("--no-input", options.noInput,
               "Tools read the null device instead of this program's standard input (so does a download "
               "given --yes whose input is not a terminal)");

  const auto addInterface = [&](CLI::App* command) {
    command->add_option("--interface", options.interfaceText, "The PC interface: its name or its number in the list")
        ->required();
  };
  const auto addMac = [&](CLI::App* command, const char* help) {
    return command->add_option("--mac", options.macTexts, help)->expected(1);
  };

  CLI::App* interfaces = app.add_subcommand("interfaces", "The interface list with each one's status");
  CLI::App* version = app.add_subcommand("version", "Get Version: the target's firmware version");
  addInterface(version);
  addMac(version, "The target, 02-A7-3C-00-00-01 or 02:a7:3c:00:00:01")->required();
  CLI::App* download = app.add_subcommand("download", "Download: upgrade the targets one after the other");
  addInterface(download);
  CLI::Option* macs = download->add_option("--mac", options.macTexts, "A target (repeat for more)");
  CLI::Option* macsFile =
      download->add_option("--macs", options.macsFile, "A file of targets: one MAC a line, # comments");
  macs->excludes(macsFile);
  download->add_flag("--yes", options.yes, "Answer Yes when a target's hardware configuration does not match");
  download->add_flag("--read-version-first", options.readVersionFirst,
                     "Run a Get Version before each target's Download, for the version before (the window's "
                     "Download runs none; without this option the version before is the last one this run read)");
  download->add_flag("--stop-on-failure", options.stopOnFailure, "Upgrade no further target after a failure");
  AddFleetOptions(download, options.fleet);
  CLI::App* queryMac = app.add_subcommand("query-mac", "query: the MAC of the target wired to the interface");
  addInterface(queryMac);
  CLI::App* stations = app.add_subcommand("stations", "The A target's MAC and the remote stations it sees");
  addInterface(stations);
  addMac(stations, "The A target as the Diagnostic tab holds it (the query replaces it)");
  CLI::App* diagnose = app.add_subcommand("diagnose", "Diagnose: the line between an A and a B target");
  addInterface(diagnose);
  addMac(diagnose, "The A target (local)")->required();
  diagnose->add_option("--remote", options.remoteText, "The B target (remote)")->required();
  diagnose->add_option("--pe", options.pe, "The payload-encoding setting")->capture_default_str();
  LineOptions line;
  AddLineCommands(app, line, options.interfaceText);

  // Extras are collected rather than refused, so that a mistyped command is named as
  // such instead of being reported as a missing one.
  app.allow_extras();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) return app.exit(error, out, err);  // --help, --version
    return Usage(err, error.what(), json);
  }
  const std::vector<std::string> extras = app.remaining();
  if (!extras.empty()) {
    if (app.get_subcommands().empty() && !extras.front().starts_with("-")) {
      return Usage(err,
                   "'" + extras.front() +
                       "' is not a command (interfaces, version, download, query-mac, stations, diagnose)",
                   json);
    }
    return Usage(err, "'" + extras.front() + "' is not an option of this command", json);
  }
  if (app.get_subcommands().empty()) {
    return Usage(err, "give a command: interfaces, version, download, query-mac, stations or diagnose", json);
  }

  const auto chosen = ChooseCliFolder(options.folder, options.demo, err);
  if (!chosen) return ExitFailed;
  Session session({options.interfaceText, options.json, options.yes, options.noInput}, *chosen, out, err, network);
  if (interfaces->parsed()) return RunInterfaces(session);
  // Every command that runs tools holds the folder for its whole run.
  const auto held = [&](const char* name, const std::function<int()>& command) {
    return RunHoldingFolder(session.console(), session.ctx().AppDir, name, command);
  };
  if (queryMac->parsed()) return held("query-mac", [&] { return RunQueryMac(session); });
  if (LineCommandParsed(line))
    return held(line.survey->parsed() ? "survey" : "monitor", [&] {
      return RunLineCommand(line, session.console(), session.ctx(), [&] { return session.ReadyInterface(); },
                            [&](int row) { return session.InterfaceText(row); }, err);
    });

  if (download->parsed()) {
    auto targets = FleetTargets(options);
    if (auto* problem = std::get_if<UsageError>(&targets)) return Usage(err, problem->message, json);
    const auto run = [&] { return RunDownload(session, std::get<std::vector<Mac>>(targets), options); };
    // A parallel fleet takes the folder's lock itself, for its whole run.
    return options.fleet.Asked() != 1 ? run() : held("download", run);
  }

  Mac local;
  if (!options.macTexts.empty()) {
    auto mac = MacOption("--mac", options.macTexts.front());
    if (auto* problem = std::get_if<UsageError>(&mac)) return Usage(err, problem->message, json);
    local = std::get<Mac>(mac);
  }
  if (version->parsed()) return held("version", [&] { return RunVersion(session, local); });
  if (stations->parsed()) return held("stations", [&] { return RunStations(session, local); });
  auto remote = MacOption("--remote", options.remoteText);
  if (auto* problem = std::get_if<UsageError>(&remote)) return Usage(err, problem->message, json);
  if (std::get<Mac>(remote) == local) {
    return Usage(err, "diagnose: --remote must name the B target at the other end of the line, not the A target "
                      "given with --mac",
                 json);
  }
  return held("diagnose", [&] { return RunDiagnose(session, local, std::get<Mac>(remote), options.pe); });
}

}  // namespace quillex::cli
