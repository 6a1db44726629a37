// What both command-line fleets (one target after the other, and --parallel) print for
// each target and at the end, so that the two say the same fields with the same types:
// the result record of a Download, and the summary table with its JSON record.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/ConsoleUi.h"
#include "jobs/JobRecord.h"

namespace quillex::cli {

// One target's line of the summary.
struct FleetRow {
  std::string target;
  std::string before;  // as read; the table shows "(not read)" where none was
  std::string after;
  std::string verdict;  // a verdict word, or "not run"
  std::optional<double> seconds;  // none for a target that did not run
};

// The "result" record of one Download try of a fleet, from its job record.
nlohmann::json DownloadResultRecord(const JobRecord& record);

// The "result" record of a target that never ran.
nlohmann::json NotRunResultRecord();

// The summary: a table on standard output, or one "summary" record with --json. Seconds
// are numbers (tenths), null for a target that did not run.
void PrintFleetSummary(ConsoleUi& console, const std::vector<FleetRow>& rows);

}  // namespace quillex::cli
