/*
 * Checks the hyphen and colon texts of a MAC, the strict parsing of one hex field, and the cutting
 * of text to a buffer size.
 */
#include <gtest/gtest.h>

#include "core/FixedText.h"
#include "core/Mac.h"

namespace quillex {
namespace {

TEST(MacTest, TextForms) {
  const Mac mac{{0x02, 0xA7, 0x3C, 0x00, 0x0B, 0xFF}};
  EXPECT_EQ(MacHyphenText(mac), "02-A7-3C-00-0B-FF");
  EXPECT_EQ(MacColonText(mac), "02:A7:3C:00:0B:FF");
}

TEST(MacTest, ReadHexField) {
  struct Case {
    const char* text;
    std::optional<unsigned long> expected;
  };
  // Blanks, signs and prefixes are refused, though strtoul would accept several of them.
  const Case cases[] = {
      {"00", 0},          {"FF", 255},         {"a7", 0xA7},        {"7", 7},
      {"", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt}, {"-1", std::nullopt},
      {"+1", std::nullopt}, {"0x1", std::nullopt}, {"G0", std::nullopt}, {"$1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadHexField(c.text), c.expected);
  }
}

TEST(FixedTextTest, CutsAtTheBufferSizeLessTheTerminator) {
  // Size 4 keeps three characters; size 0 must give empty text, not wrap below zero.
  EXPECT_EQ(CutToBuffer("abcdef", 4), "abc");
  EXPECT_EQ(CutToBuffer("abc", 4), "abc");
  EXPECT_EQ(CutToBuffer("abc", 0), "");
}

}  // namespace
}  // namespace quillex
