// Text for a terminal: control characters written out, line ends and tabs kept, and a
// tool's output taken in pieces without cutting a line end or a character in two.
#include <gtest/gtest.h>

#include <string>

#include "cli/TerminalText.h"

namespace quillex::cli {
namespace {

TEST(TerminalTextTest, ControlCharactersAreWrittenOut) {
  const struct {
    const char* name;
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain", "Ok. caf\xC3\xA9", "Ok. caf\xC3\xA9"},
      {"tab and line ends", "a\tb\nc\r\nd", "a\tb\nc\r\nd"},
      {"screen clear", "\x1b[2J", "\\x1B[2J"},
      {"window title", "\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},
      {"lone carriage return", "100%\rdone", "100%\\x0Ddone"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
      {"C1 control",
       "\xC2\x9B"
       "2J",
       "\\u009B2J"},
      {"not UTF-8", "\x9B\xFF", "\\x9B\\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalSafe(c.text), c.shown) << c.name;
}

TEST(TerminalTextTest, AQuoteIsCutToWholeCharacters) {
  EXPECT_EQ(ShortQuote("short"), "short");
  EXPECT_EQ(ShortQuote(std::string(61, 'x')), std::string(60, 'x') + "...");
  EXPECT_EQ(ShortQuote("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9...");
  EXPECT_EQ(ShortQuote("\x1b\x1b\x1b", 2), "\\x1B\\x1B...");
}

TEST(TerminalTextTest, PiecesOfAToolsOutputKeepLineEndsAndCharactersWhole) {
  TerminalStream stream;
  std::string shown;
  for (const char* piece : {"line\r", "\nnext \xC3", "\xA9 \x1b", "[0m\r", "x"}) shown += stream.Take(piece);
  EXPECT_EQ(shown, "line\r\nnext \xC3\xA9 \\x1B[0m\\x0Dx");
}

}  // namespace
}  // namespace quillex::cli
