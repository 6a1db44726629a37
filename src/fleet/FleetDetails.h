// What a fleet target's details say, in words both front ends share: the text behind
// the closing box's Show Details, and the whole details of a row (its log lines, its tool
// runs with their output, the box it ended with).
#pragma once

#include <string>

#include "core/CommandTrail.h"
#include "fleet/FleetRun.h"

namespace quillex {

// The text behind a box's Show Details for a target. With a `reason` (the command could
// not read what it needed from the target: the box then speaks of no question, since
// none was asked), the details lead with it and say what to do about that; otherwise they
// are the window's details for the same box after the same `trail`.
std::string FleetBoxDetails(const std::string& text, const std::string& caption, const std::string& reason,
                            const CommandTrail* trail);

// The row's word for its state: "waiting", "running", "not run", or its verdict.
std::string FleetStateWord(const FleetTargetResult& row);

// Everything a row knows, as plain text: its state and deciding line, its log lines in
// order, the box it ended with and its details, and each tool run (command line,
// folder, exit code, output). For the details view and for copying.
std::string FleetRowDetailsText(const FleetTargetResult& row);

}  // namespace quillex
