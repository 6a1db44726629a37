// The explanation of a failure box that names the step which decided it. A box such as
// "Upgrade Fail" only says that the command failed; its details begin with the deciding
// line (a tool stopped by the person, the command's first "Err: " line, or a tool's
// negative exit code), then that line's causes and remedy, then the box's own. The window
// shows it behind Show Details…; the console prints the deciding line's remedy as its hint.
#pragma once

#include <string>
#include <string_view>

#include "core/CommandTrail.h"

namespace quillex {

// The details for the box `text` with `caption` after the command's `trail` (may be
// null); empty when the catalogue has no entry for the box.
std::string FailureDetailsText(std::string_view text, std::string_view caption, const CommandTrail* trail);

// The console's hint for the same box: the deciding line's remedy where it decides, in
// the command line's words; else the box's own. Empty when there is none.
std::string CommandLineHint(std::string_view text, std::string_view caption, const CommandTrail* trail);

}  // namespace quillex
