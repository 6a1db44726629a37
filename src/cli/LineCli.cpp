#include "cli/LineCli.h"

#include <array>
#include <atomic>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <memory>
#include <cstdio>
#include <cstdlib>

#include "cli/MacList.h"
#include "core/MacFields.h"
#include "core/PathText.h"

namespace quillex::cli {

namespace {

// At file scope because a signal handler receives nothing but the signal number and so cannot
// reach a StopOnInterrupt object.
std::atomic<bool> interruptRequested{false};

extern "C" void OnInterrupt(int) {
  interruptRequested = true;
  std::signal(SIGINT, SIG_DFL);  // the second Ctrl+C ends the program
}

// Returns ExitUsage so that a check can report and leave in one statement. With --json the message
// becomes a record and nothing is written to err.
int UsageError(ConsoleUi& console, std::ostream& err, const std::string& message) {
  if (console.json()) {
    console.Record({{"type", "usage"}, {"text", message}});
  } else {
    err << "quillex-cli: " << message << "\nRun 'quillex-cli --help' for the commands and options.\n";
  }
  return ExitUsage;
}

}  // namespace

StopOnInterrupt::StopOnInterrupt() {
  // Cleared before the handler is installed, so that a Ctrl+C from an earlier command does not
  // stop this one, and one arriving just after is not lost. The flag is shared, so a second object
  // made while one is alive would wipe its request.
  interruptRequested = false;
  std::signal(SIGINT, OnInterrupt);
}

// Puts back the default action, not whatever handler was there before the constructor.
StopOnInterrupt::~StopOnInterrupt() { std::signal(SIGINT, SIG_DFL); }

bool StopOnInterrupt::Requested() const { return interruptRequested; }

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

double JsonNumber(double value) { return std::strtod(Number(value).c_str(), nullptr); }

std::string OneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Adds up number and unit pairs from left to right: "1h30m" is 1 * 3600 + 30 * 60 = 5400 seconds.
// Units may come in any order or repeat, but signs, blanks and fractions are refused.
std::optional<std::chrono::seconds> ParseDuration(const std::string& text) {
  long total = 0;
  std::size_t i = 0;
  bool any = false;
  while (i < text.size()) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    long number = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      number = number * 10 + (text[i] - '0');
      // Checked after each digit, so the next multiplication starts from at most 10,000,000 and
      // cannot overflow even a 32-bit long.
      if (number > 10'000'000) return std::nullopt;
      ++i;
    }
    // A bare number counts as seconds only when it is the whole text, which is why `any` is set
    // after this test.
    long unit = 1;
    if (i < text.size()) {
      switch (text[i]) {
        case 'h': unit = 3600; break;
        case 'm': unit = 60; break;
        case 's': unit = 1; break;
        default: return std::nullopt;
      }
      ++i;
    } else if (any) {
      return std::nullopt;  // "1h30" is unclear: 30 what?
    }
    total += number * unit;
    any = true;
  }
  // Refuses empty text, a zero such as "0s", and more than 604800 seconds.
  if (!any || total < 1 || total > 7L * 24 * 3600) return std::nullopt;
  return std::chrono::seconds(total);
}

void AddLineCommands(CLI::App& app, LineOptions& options, std::string& interfaceText) {
  options.survey = app.add_subcommand("survey", "Line survey: Diagnose every station the A target sees, one by one");
  options.monitor =
      app.add_subcommand("monitor", "Line monitor: Diagnose one A-B pair again and again; samples in Reports/");
  for (CLI::App* command : {options.survey, options.monitor}) {
    command->add_option("--interface", interfaceText, "The PC interface: its name or its number in the list")
        ->required();
    command->add_option("--pe", options.pe, "The payload-encoding setting")->capture_default_str();
  }
  options.survey->add_option("--mac", options.macText,
                             "The A target as the Diagnostic tab holds it (the query replaces it)");
  options.monitor->add_option("--mac", options.macText, "The A target (local)")->required();
  options.monitor->add_option("--remote", options.remoteText, "The B target (remote)")->required();
  options.monitor->add_option("--every", options.every,
                              "Start a test every SECONDS (default: back to back)");
  CLI::Option* count = options.monitor->add_option("--count", options.count, "Run N tests, then stop");
  CLI::Option* duration =
      options.monitor->add_option("--for", options.forText, "Run for DURATION (90s, 10m, 2h, 1h30m), then stop");
  count->excludes(duration);
  for (CLI::App* command : {options.survey, options.monitor})
    command->add_option("--report", options.report,
                        "Write a PDF report to FILE at the end (the window's Save Report\u2026)");
}

// The pointers are null until AddLineCommands has run, and this then answers false.
bool LineCommandParsed(const LineOptions& options) {
  return (options.survey != nullptr && options.survey->parsed()) ||
         (options.monitor != nullptr && options.monitor->parsed());
}

int RunLineCommand(const LineOptions& options, ConsoleUi& console, AppContext& ctx, const ReadyInterfaceFn& ready,
                   const InterfaceTextFn& interfaceText, std::ostream& err) {
  const bool survey = options.survey->parsed();
  console.SetJob(survey ? "survey" : "monitor", options.macText);
  Mac local;
  if (!options.macText.empty()) {
    const auto mac = ParseMacText(options.macText);
    if (!mac) return UsageError(console, err, "--mac: '" + options.macText + "' is not a MAC address (write it 02-A7-3C-00-00-01)");
    local = *mac;
  }
  std::chrono::milliseconds every{0};
  std::optional<std::chrono::seconds> duration;
  if (!survey) {
    const auto remote = ParseMacText(options.remoteText);
    if (!remote) return UsageError(console, err, "--remote: '" + options.remoteText + "' is not a MAC address");
    if (*remote == local) return UsageError(console, err, "monitor: --remote must name the B target, not the A target");
    ctx.RemoteMac = *remote;
    if (options.every < 0 || options.every > 24 * 3600)
      return UsageError(console, err, "--every: give the seconds from one test's start to the next, 0 to 86400");
    every = std::chrono::milliseconds(static_cast<long>(options.every * 1000));
    if (options.monitor->count("--count") > 0 && options.count < 1)
      return UsageError(console, err, "--count: give the number of tests, 1 or more");
    if (!options.forText.empty()) {
      duration = ParseDuration(options.forText);
      if (!duration) return UsageError(console, err, "--for: '" + options.forText + "' is not a duration such as 90s, 10m, 2h or 1h30m (at most a week)");
    }
  }
  std::unique_ptr<LineReportFile> report;
  if (!options.report.empty()) {
    // A report that could never be written is refused before the first test, not after an
    // hour of them.
    const std::filesystem::path path = PathFromText(options.report);
    std::error_code ec;
    const std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    if (!std::filesystem::is_directory(folder, ec))
      return UsageError(console, err, "--report: the folder " + PathText(folder) + " does not exist");
    if (std::filesystem::is_directory(path, ec))
      return UsageError(console, err, "--report: " + PathText(path) + " is a folder; name the PDF file to write");
    report = std::make_unique<LineReportFile>(path);
    if (const auto why = report->Unavailable()) return UsageError(console, err, "--report: " + *why);
  }
  const auto row = ready();
  if (const auto* status = std::get_if<ExitStatus>(&row)) return *status;
  const int r = std::get<int>(row);
  // As the Diagnostic tab reads its interface and its two rows of fields.
  std::array<std::string, 12> fields;
  for (std::size_t i = 0; i < 6; ++i) {
    fields[i] = HexByteText(local.bytes[i]);
    fields[i + 6] = HexByteText(ctx.RemoteMac.bytes[i]);
  }
  if (!ReadDiagTargets(ctx, r, fields)) return ExitNotReady;
  return survey ? RunSurveyCommand(options, console, ctx, interfaceText(r), report.get())
                : RunMonitorCommand(options, console, ctx, interfaceText(r), every, duration, report.get());
}

bool ReportWritten(ConsoleUi& console, const LineReportFile& report, const std::optional<std::string>& problem) {
  if (problem) {
    console.ReportError("Error", "Can't save the report to " + PathText(report.Path()) + ": " + *problem);
    console.Record({{"type", "report"}, {"verdict", "failed"}, {"file", PathText(report.Path())}, {"decided_by", *problem}});
    return false;
  }
  console.Line("Report: " + PathText(report.Path()));
  console.Record({{"type", "report"}, {"verdict", "ok"}, {"file", PathText(report.Path())}});
  return true;
}

}  // namespace quillex::cli
