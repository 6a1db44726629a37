// Text for a terminal: what a target, a tool or a file says may hold escape sequences
// that would move the cursor, rewrite the screen or retitle the window. Shown through
// these, every control character but tab and line feed (a carriage return too, unless it
// ends a line) is written out as visible text instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillex::cli {

// ESC and the other C0 controls and DEL as "\x1B"; the C1 controls (U+0080 to U+009F) as
// "\u009B"; bytes that are not UTF-8 as "\xFF". Tab, line feed and a carriage return
// right before a line feed stay as they are.
std::string TerminalSafe(std::string_view text);

// A line quoted in a message: at most `limit` characters of it (whole UTF-8 sequences),
// "..." when there was more, then made terminal-safe.
std::string ShortQuote(std::string_view line, std::size_t limit = 60);

// Passes a tool's output on in pieces as it comes: a carriage return, or a UTF-8 sequence
// cut short, at the end of one piece waits for the next.
class TerminalStream {
 public:
  std::string Take(std::string_view bytes);

 private:
  std::string held_;
};

}  // namespace quillex::cli
