// The command line's line survey and line monitor: `quillex-cli survey` and
// `quillex-cli monitor`, over the same survey and monitor as the window's views. A line
// per test as it ends (a JSON object with --json), a summary at the end; Ctrl+C stops
// after the running test and still prints the summary.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include <CLI/CLI.hpp>

#include "cli/Cli.h"
#include "cli/ConsoleUi.h"
#include "core/AppContext.h"
#include "cli/LineReportFile.h"

namespace quillex::cli {

struct LineOptions {
  CLI::App* survey = nullptr;
  CLI::App* monitor = nullptr;
  std::string macText;
  std::string remoteText;
  std::string pe = "255";
  double every = 0;          // seconds
  long count = 0;            // 0: not given
  std::string forText;       // --for
  std::string report;        // --report: the PDF to write at the end
};

// Adds the two commands to `app`; --interface goes to `interfaceText`, where the other
// commands keep it.
void AddLineCommands(CLI::App& app, LineOptions& options, std::string& interfaceText);

// The interface of --interface, listed and ready (its row), or the status to end with;
// and the text the list shows for a row.
using ReadyInterfaceFn = std::function<std::variant<int, ExitStatus>()>;
using InterfaceTextFn = std::function<std::string(int)>;

// True when one of the two commands was given; then RunLineCommand runs it.
bool LineCommandParsed(const LineOptions& options);
int RunLineCommand(const LineOptions& options, ConsoleUi& console, AppContext& ctx, const ReadyInterfaceFn& ready,
                   const InterfaceTextFn& interfaceText, std::ostream& err);

// "90", "90s", "10m", "2h", "1h30m": a duration of at least a second; nullopt otherwise.
std::optional<std::chrono::seconds> ParseDuration(const std::string& text);

// Ctrl+C asks the running survey or monitor to stop after its test; a second Ctrl+C ends
// the program as usual. Held for the life of the object.
class StopOnInterrupt {
 public:
  StopOnInterrupt();
  ~StopOnInterrupt();
  StopOnInterrupt(const StopOnInterrupt&) = delete;
  StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;
  bool Requested() const;
};

// Shared by both commands: a number with one decimal.
std::string OneDecimal(double value);
// "35.2": a measured value with the precision the line test gives (the tools write %g).
std::string Number(double value);
// The same number for JSON: the value the tool wrote (0.002), not the single-precision
// value it was read into, widened (0.0020000000949949026).
double JsonNumber(double value);

// `report`, when given, is written after the last test; one that cannot be written is
// said and ends the command with ExitFailed, every result already kept.
int RunSurveyCommand(const LineOptions& options, ConsoleUi& console, AppContext& ctx,
                     const std::string& interfaceText, const LineReportFile* report);
int RunMonitorCommand(const LineOptions& options, ConsoleUi& console, AppContext& ctx,
                      const std::string& interfaceText, std::chrono::milliseconds every,
                      std::optional<std::chrono::seconds> duration, const LineReportFile* report);

// After the summary: "Report: FILE" and {"type":"report"}, or the reason it could not be
// written. False when it could not.
bool ReportWritten(ConsoleUi& console, const LineReportFile& report, const std::optional<std::string>& problem);

}  // namespace quillex::cli
