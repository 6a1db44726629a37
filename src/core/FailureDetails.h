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

// A box shown with this time's reason (why a file could not be opened, why the target's
// configuration could not be read): the reason leads, then the advice. The hardware box
// with a reason was decided by a target that could not be read, not by an answer to the
// question, so its advice speaks of the target only. An empty reason gives the box's own
// details or hint.
std::string DetailsWithReason(std::string_view text, std::string_view caption, std::string_view reason,
                              const CommandTrail* trail);
std::string CommandLineHintWithReason(std::string_view text, std::string_view caption, std::string_view reason,
                                      const CommandTrail* trail);

}  // namespace quillex
