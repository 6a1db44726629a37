// A box's explanation from the message catalogue, behind its "Show Details…" button. The
// box keeps its text, caption, icon and buttons; boxes without an entry (successes) get
// no details. A box that only says a command failed begins with the step that decided it.
#pragma once

#include <string>

class QMessageBox;

namespace quillex {

class CommandTrail;

// Looks the box's text and caption up; call once both are set. `trail`: what the running
// command has met so far, or null.
void AddExplanation(QMessageBox& box, const CommandTrail* trail = nullptr);

// Puts what the command knows of this case's cause (a sentence; nothing when empty) at
// the head of the details, above the advice that fits it. Call after AddExplanation.
void AddReason(QMessageBox& box, const std::string& reason, const CommandTrail* trail = nullptr);

}  // namespace quillex
