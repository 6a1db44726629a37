// The target list a technician types, pastes, scans or loads for a fleet: one MAC a
// line. Every line is kept with what it holds, so a front end can mark the bad ones
// (they never run) and run the good ones in order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Mac.h"

namespace quillex {

struct FleetListLine {
  int number = 0;          // from 1
  std::string text;        // the line without its line end
  std::optional<Mac> mac;  // the target; empty for a bad line
  std::string problem;     // why a line that is not blank or a comment is bad
};

// "02-A7-3C-00-00-01", "02:a7:3c:00:00:01" or "02A73C000001" (as some scanners type
// it); blanks around it and everything from a '#' on are ignored. Blank lines are
// skipped; a MAC listed before is a bad line, so no target runs twice at once.
std::vector<FleetListLine> ReadFleetList(std::string_view text);

// The good lines' targets, in order.
std::vector<Mac> FleetListTargets(const std::vector<FleetListLine>& lines);

}  // namespace quillex
