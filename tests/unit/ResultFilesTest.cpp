/*
 * Checks how the text that tools leave behind is read: a first line, a bounded start of a file,
 * and a hexadecimal number. The two file readers turn CR LF into LF, stop at their limits without
 * refusing a longer file, and return nullopt for a file that is missing or a FIFO. The tables
 * write each content over the same f.txt and compare the whole result.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>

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
  // bufferSize counts the closing NUL, as a C buffer does: 5 leaves room for four characters.
  // "abcd" fills it and the line feed stays out, while "abc" with CR LF fits, because the pair
  // counts as one character.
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
    // An empty file must give empty text, which does not equal the nullopt of a missing one.
    EXPECT_EQ(ReadFirstLine(dir.path() / "f.txt", c.bufferSize), c.expected);
  }
  EXPECT_EQ(ReadFirstLine(dir.path() / "missing.txt", 40), std::nullopt);
}

TEST(ResultFilesTest, PrefixUpToItsBytesAndLines) {
  struct Case {
    const char* name;
    std::string content;
    std::size_t maxLines;
    std::string expected;
  };
  // The largest size_t, so that only the byte limit of 16 can cut.
  const std::size_t all = static_cast<std::size_t>(-1);
  // In the mixed case, 17 bytes are cut to 8 CR and 8 LF. The last CR and the first LF then join
  // into one line feed, which leaves 7 CR and 8 LF, 15 characters in all.
  const Case cases[] = {
      {"CR LF reads as LF", "a\r\nb\r\n", all, "a\nb\n"},
      {"binary bytes kept", std::string("\0\xff\r\n", 4), all, std::string("\0\xff\n", 3)},
      {"exactly at the limit", std::string(16, 'x'), all, std::string(16, 'x')},
      {"a long tail is cut, never refused", std::string(17, 'x'), all, std::string(16, 'x')},
      {"limit counts bytes on disk, before CR LF", std::string(8, '\r') + std::string(9, '\n'), all,
       std::string(7, '\r') + std::string(8, '\n')},
      {"lines counted with their line feed", "a\nb\nc\n", 2, "a\nb\n"},
      {"fewer lines than the limit", "a\nb", 5, "a\nb"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.path() / "f.txt", c.content);
    EXPECT_EQ(ReadTextPrefix(dir.path() / "f.txt", 16, c.maxLines), c.expected);
  }
  EXPECT_EQ(ReadTextPrefix(dir.path() / "missing.txt"), std::nullopt);
}

// A tool gone wrong leaves a file of many GiB (sparse here): the reader takes its bounded
// start and stops. A FIFO is no result file: it reads as one that cannot be opened, at
// once, with nobody writing to it (a reader that waited would hang for good).
TEST(ResultFilesTest, EndlessFilesAreReadOnlyUpToTheBound) {
  TempDir dir;
  const auto huge = dir.path() / "huge.tmp";
  WriteFile(huge, "");
  std::filesystem::resize_file(huge, 8ull << 30);
  const auto prefix = ReadTextPrefix(huge);
  ASSERT_TRUE(prefix.has_value());
  EXPECT_EQ(prefix->size(), ResultPrefixLimit);

#ifndef _WIN32
  const auto fifo = dir.path() / "endless.tmp";
  // The owner may read and write the FIFO, so a refusal comes from its kind and not from its
  // permissions.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ReadTextPrefix(fifo, static_cast<std::size_t>(-1), 20'000), std::nullopt);
  EXPECT_EQ(ReadFirstLine(fifo, 40), std::nullopt);
#endif
}

TEST(ResultFilesTest, ScanHexNumberReadsLikePercentX) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> expected;
  };
  // nullopt means that no hex digit was found, which is not the same as reading 0. A minus negates
  // within 32 bits, so -1 gives 0xFFFFFFFF.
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
