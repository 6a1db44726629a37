// The service key chord: Shift, Ctrl and Alt held together while ServiceLetter is pressed.
// It reveals the Diagnostic tab's hidden PE setting.
#pragma once

#include <Qt>

namespace quillex {

inline constexpr Qt::Key ServiceLetter = Qt::Key_P;

// True when Shift, Ctrl and Alt are all held and `key` is ServiceLetter; other
// modifiers do not matter.
inline bool IsServiceChord(int key, Qt::KeyboardModifiers modifiers) {
  const Qt::KeyboardModifiers needed = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
  return key == ServiceLetter && (modifiers & needed) == needed;
}

}  // namespace quillex
