// Text that reaches a terminal or a JSON line: what a target, a tool, a file or a folder
// name says may hold escape sequences that would move the cursor, rewrite the screen or
// retitle the window, and direction controls that make a line read otherwise than it is.
// Both front ends pass every such text through these before it leaves the program.
#pragma once

#include <string>
#include <string_view>

namespace quillex {

// ESC and the other C0 controls and DEL as "\x1B"; the C1 controls (U+0080 to U+009F)
// and the direction controls (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to
// U+2069) as "\u009B"; bytes that are not UTF-8 as "\xFF". Tab, line feed and a carriage
// return right before a line feed stay as they are. What it returns passes through it
// unchanged.
std::string TerminalSafe(std::string_view text);

// A JSON text as a JSON library writes it (valid UTF-8, controls below U+0020 already
// escaped) with the C1 and direction controls written as \u escapes too, so that a
// terminal showing the line neither obeys nor hides them. The value it stands for is
// the same.
std::string JsonSafe(std::string_view json);

}  // namespace quillex
