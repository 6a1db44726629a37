#include "cli/FleetSummary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "cli/CliWords.h"
#include "cli/ToolInputChoice.h"

namespace quillex::cli {

namespace {

// Seconds as the table shows them, and the same tenths as a number for JSON.
std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return text;
}

nlohmann::json SecondsNumber(const std::optional<double>& seconds) {
  if (!seconds) return nullptr;
  // Scaling by ten before rounding keeps one decimal: 12.34 becomes 123.4, then 123, then 12.3.
  return std::round(*seconds * 10.0) / 10.0;
}

}  // namespace

nlohmann::json DownloadResultRecord(const JobRecord& record) {
  return {{"type", "result"},
          {"verdict", std::string(VerdictWord(record.verdict))},
          {"version_before", record.versionBefore},
          {"version_after", record.versionAfter},
          {"device_info", record.deviceInfo},
          {"decided_by", record.decidedBy},
          {"interface", record.interfaceName},
          {"pc_address", record.pcAddress},
          {"seconds", JsonSeconds(record.seconds)}};
}

nlohmann::json NotRunResultRecord() { return {{"type", "result"}, {"verdict", "not run"}}; }

void PrintFleetSummary(ConsoleUi& console, const std::vector<FleetRow>& rows) {
  struct Shown {
    std::string target, before, after, verdict, seconds;
  };
  const Shown heading{"Target", "Version before", "Version after", "Verdict", "Seconds"};
  std::vector<Shown> shown;
  for (const FleetRow& row : rows) {
    const bool ran = row.verdict != "not run";
    shown.push_back({row.target, ran ? SummaryVersion(row.before) : row.before,
                     ran ? SummaryVersion(row.after) : row.after, row.verdict,
                     row.seconds ? SecondsText(*row.seconds) : ""});
  }
  std::array<std::size_t, 4> widths{heading.target.size(), heading.before.size(), heading.after.size(),
                                    heading.verdict.size()};
  for (const Shown& row : shown) {
    widths[0] = std::max(widths[0], row.target.size());
    widths[1] = std::max(widths[1], row.before.size());
    widths[2] = std::max(widths[2], row.after.size());
    widths[3] = std::max(widths[3], row.verdict.size());
  }
  const auto pad = [](const std::string& text, std::size_t width) { return text + std::string(width - text.size(), ' '); };
  const auto print = [&](const Shown& row) {
    console.Line(pad(row.target, widths[0]) + "  " + pad(row.before, widths[1]) + "  " + pad(row.after, widths[2]) +
                 "  " + pad(row.verdict, widths[3]) + "  " + row.seconds);
  };
  console.Line("");
  print(heading);
  for (const Shown& row : shown) print(row);

  nlohmann::json summary = nlohmann::json::array();
  for (const FleetRow& row : rows) {
    summary.push_back({{"target", row.target}, {"version_before", row.before}, {"version_after", row.after},
                       {"verdict", row.verdict}, {"seconds", SecondsNumber(row.seconds)}});
  }
  console.Record({{"type", "summary"}, {"targets", summary}});
}

}  // namespace quillex::cli
