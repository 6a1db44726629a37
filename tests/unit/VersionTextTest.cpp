/*
 * Runs FormatVersionText over a table in which two exact build stamps turn into an RC label with
 * the target's type number and information text, while the other raw texts come back unchanged.
 */
#include <gtest/gtest.h>

#include "target/VersionText.h"

namespace quillex {
namespace {

TEST(VersionTextTest, FormatVersionText) {
  struct Case {
    const char* name;
    const char* raw;
    TargetRecord target;
    std::string expected;
  };
  // The target's last member lands in the brackets in decimal: 255 gives [1.7.1-255]. One extra
  // blank or a lower-case month is enough to leave the text as it was, even with a filled target.
  const Case cases[] = {
      {"RC9", "1.7.1 Mar 30 2006 06:31:26", {"", "dev=Q5 hw=Phone 4-20 #1.0 pin=4\n", 5},
       " 1.7.1RC9 [1.7.1-5]\n\nDevice Infomation:\ndev=Q5 hw=Phone 4-20 #1.0 pin=4\n"},
      {"RC10, type 0, no information", "1.7.1 May 29 2006 05:29:06", {"", "", 0},
       " 1.7.1RC10 [1.7.1-0]\n\nDevice Infomation:\n"},
      {"type in decimal", "1.7.1 May 29 2006 05:29:06", {"", "x", 255}, " 1.7.1RC10 [1.7.1-255]\n\nDevice Infomation:\nx"},
      {"two blanks before the day", "1.7.1 Mar  30 2006 06:31:26", {"", "x", 5}, "1.7.1 Mar  30 2006 06:31:26"},
      {"trailing blank", "1.7.1 May 29 2006 05:29:06 ", {"", "x", 5}, "1.7.1 May 29 2006 05:29:06 "},
      {"other case", "1.7.1 mar 30 2006 06:31:26", {"", "x", 5}, "1.7.1 mar 30 2006 06:31:26"},
      {"old build", "1.2d or earlier", {"", "x", 5}, "1.2d or earlier"},
      {"current build", "TQ5481 1.7.5 Jan  9 2007 11:58:56", {"", "x", 5}, "TQ5481 1.7.5 Jan  9 2007 11:58:56"},
      {"empty", "", {"", "x", 5}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatVersionText(c.raw, c.target), c.expected);
  }
}

}  // namespace
}  // namespace quillex
