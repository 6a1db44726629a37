// What a fleet target's details say, in words both front ends share: the text behind
// the closing box's Show Details, and the whole details of a row (its log lines, its tool
// runs with their output, the box it ended with).
#pragma once

#include <string>

#include "core/CommandTrail.h"
#include "fleet/FleetRun.h"

namespace quillex {

// The row's word for its state: "waiting", "running", "not run", or its verdict.
std::string FleetStateWord(const FleetTargetResult& row);

// Everything a row knows, as plain text: its state and deciding line, its log lines in
// order, the box it ended with and its details, and each tool run (command line,
// folder, exit code, output). For the details view and for copying.
std::string FleetRowDetailsText(const FleetTargetResult& row);

}  // namespace quillex
