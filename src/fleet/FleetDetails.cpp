/*
 * Renders one row as plain text from top to bottom, reading only the row passed in; the heading
 * takes its verdict word from the same function that names a row's state elsewhere.
 */
#include "fleet/FleetDetails.h"

#include <cstdio>

namespace quillex {

namespace {

std::string Seconds(double seconds) {
  char text[32];
  // One decimal, so 3.14 reads "3.1"; the size bound cuts longer text to fit.
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return text;
}

}  // namespace

std::string FleetStateWord(const FleetTargetResult& row) {
  switch (row.state) {
    case FleetState::Waiting: return "waiting";
    case FleetState::Running: return "running";
    case FleetState::NotRun: return "not run";
    // The verdict counts only here: it starts as Failed, which says nothing about a row still
    // waiting.
    case FleetState::Done: break;
  }
  return std::string(VerdictWord(row.verdict));
}

std::string FleetRowDetailsText(const FleetTargetResult& row) {
  std::string text = "Target: " + MacHyphenText(row.mac) + "\nVerdict: " + FleetStateWord(row);
  if (row.state == FleetState::Done) {
    text += " after " + Seconds(row.seconds) + " s";
    // A first try goes unmentioned; tries = 2 adds " (try 2)".
    if (row.tries > 1) text += " (try " + std::to_string(row.tries) + ")";
  }
  text += "\n";
  if (!row.decidedBy.empty()) text += "Decided by: " + row.decidedBy + "\n";
  text += "\nLog:\n";
  for (const std::string& line : row.lines) text += line + "\n";
  if (row.linesDropped) text += "(later lines left out: more than " + std::to_string(FleetLogLineCap) + ")\n";
  if (!row.boxText.empty()) {
    text += "\nIt ended with the box \"" + row.boxCaption + "\": " + row.boxText + "\n";
    // Details appear only along with a box text.
    if (!row.details.empty()) text += "\nShow Details:\n" + row.details + "\n";
  }
  text += "\nTool runs (" + std::to_string(row.toolRuns.size()) + "):\n" + ToolRunsText(row.toolRuns);
  return text;
}

}  // namespace quillex
