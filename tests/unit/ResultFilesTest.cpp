#include <gtest/gtest.h>

#include "core/ResultFiles.h"
#include "support/TestSupport.h"

namespace quillex {
namespace {

using test::TempDir;
using test::WriteFile;

TEST(ResultFilesTest, FirstLineAsTheCLineReaderGivesIt) {
  struct Case {
    const char* name;
    std::string content;
    std::size_t bufferSize;
    std::string expected;
  };
  const Case cases[] = {
      {"line feed kept", "abc\ndef\n", 40, "abc\n"},
      {"CR LF reads as LF", "abc\r\ndef\r\n", 40, "abc\n"},
      {"lone CR is a character", "a\rb\n", 40, "a\rb\n"},
      {"no line end", "abc", 40, "abc"},
      {"empty file", "", 40, ""},
      {"empty first line", "\nabc\n", 40, "\n"},
      {"fits exactly, line feed left out", "abcd\n", 5, "abcd"},
      {"cut at the buffer", "abcdef\n", 5, "abcd"},
      {"CR LF counts as one character", "abc\r\n", 5, "abc\n"},
      {"ends at a NUL", std::string("ab\0cd\n", 6), 40, "ab"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.path() / "f.txt", c.content);
    EXPECT_EQ(ReadFirstLine(dir.path() / "f.txt", c.bufferSize), c.expected);
  }
  EXPECT_EQ(ReadFirstLine(dir.path() / "missing.txt", 40), std::nullopt);
}

TEST(ResultFilesTest, WholeFileUpToItsLimit) {
  struct Case {
    const char* name;
    std::string content;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"CR LF reads as LF", "a\r\nb\r\n", "a\nb\n"},
      {"binary bytes kept", std::string("\0\xff\r\n", 4), std::string("\0\xff\n", 3)},
      {"exactly at the limit", std::string(16, 'x'), std::string(16, 'x')},
      {"limit counts bytes on disk, before CR LF", std::string(8, '\r') + std::string(8, '\n'),
       std::string(7, '\r') + std::string(8, '\n')},
      {"one byte beyond", std::string(17, 'x'), std::nullopt},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.path() / "f.txt", c.content);
    EXPECT_EQ(ReadTextFile(dir.path() / "f.txt", 16), c.expected);
  }
  WriteFile(dir.path() / "f.txt", std::string(ResultFileLimit + 1, '0'));
  EXPECT_EQ(ReadTextFile(dir.path() / "f.txt"), std::nullopt);
  EXPECT_EQ(ReadTextFile(dir.path() / "missing.txt"), std::nullopt);
}

TEST(ResultFilesTest, ScanHexNumberReadsLikePercentX) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
      {"05", 5u},
      {"0x1f\n", 31u},
      {"0X1F", 31u},
      {"1A2", 0x1A2u},
      {" \t\r\n  ff rest", 255u},
      {"12g4", 0x12u},
      {"0xZ", 0u},  // the 0 is read; the x is where it stops
      {"-1", 0xFFFFFFFFu},
      {"+0x10", 16u},
      {"100000005", 5u},  // wraps at 32 bits: the low bits stay exact
      {"", std::nullopt},
      {"zz", std::nullopt},
      {"x5", std::nullopt},
      {"-", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ScanHexNumber(c.text), c.expected);
  }
}

}  // namespace
}  // namespace quillex
