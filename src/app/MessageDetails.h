// A box's explanation from the message catalogue, behind its "Show Details…" button. The
// box keeps its text, caption, icon and buttons; boxes without an entry (successes) get
// no details.
#pragma once

class QMessageBox;

namespace quillex {

// Looks the box's text and caption up; call once both are set.
void AddExplanation(QMessageBox& box);

}  // namespace quillex
