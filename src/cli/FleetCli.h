// The command line's parallel fleet: `download --macs FILE --parallel N` runs the
// Download of N targets at once through the fleet scheduler, each in a work copy of
// the folder. --parallel 1, the default, leaves the serial fleet as it was. Both print
// the same records and summary (FleetSummary.h). The first Ctrl+C lets the running
// targets finish and starts no more; a second stops their tools now.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/ConsoleUi.h"
#include "core/AppContext.h"

namespace quillex::cli {

struct FleetOptions {
  std::vector<std::string> parallel;  // given without a number: one worker per target
  CLI::Option* option = nullptr;
  int retries = 0;  // --retry: more tries for a failed target

  // The workers asked for: 1 when --parallel was not given, 0 for one per target.
  int Asked() const;
};

// Adds --parallel and --retry to the download command.
void AddFleetOptions(CLI::App* download, FleetOptions& fleet);

struct ParallelDownload {
  std::vector<Mac> targets;
  int asked = 0;             // FleetOptions::Asked
  std::string interfaceText; // as the list shows it
  int interfaceRow = 0;
  bool yes = false;          // answer Yes to a hardware mismatch
  bool stopOnFailure = false;
  bool readVersionFirst = false;  // a Get Version of each target before its Download
  int retries = 0;
};

// Runs the fleet on the interface `ctx` has listed and found ready, prints each target's
// lines (prefixed with its MAC when more than one worker runs), then the summary table
// as the serial fleet does. Returns the exit status.
int RunParallelDownload(ConsoleUi& console, AppContext& ctx, const ParallelDownload& download);

}  // namespace quillex::cli
