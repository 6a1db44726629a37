// The texts the diagnostics read and write: MAC addresses in result files, the line
// test's result line, the SNR/PER number text and the tool argument texts.
#include <gtest/gtest.h>

#include <limits>

#include "core/LineTestResult.h"
#include "core/ScannedMac.h"
#include "diag/Diagnose.h"
#include "diag/NumberText.h"
#include "diag/StationQuery.h"

namespace quillex {
namespace {

const Mac LocalA{{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x01}};
const Mac RemoteB{{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x02}};

// Blanks may come before a number but not before its colon, and the scan ends at the first
// character that does not fit. The count says how many numbers were read until then; only 6 makes
// a complete address.
TEST(ScannedMacTest, ReadsSixNumbersAsTheCLibraryScansThem) {
  struct Case {
    const char* name;
    const char* text;
    int count;
    const char* shown;  // the numbers as read
    Mac mac;            // their low eight bits
  };
  // Text() pads each number to at least two digits and keeps larger ones whole, while ToMac()
  // takes the low byte: 1FF is shown as 1FF and stored as FF.
  const Case cases[] = {
      {"short lower-case numbers", "2:a7:3c:a:b:c\n", 6, "02:A7:3C:0A:0B:0C", {{0x02, 0xA7, 0x3C, 0x0A, 0x0B, 0x0C}}},
      {"three digits keep their low byte", "1FF:0:0:0:0:1", 6, "1FF:00:00:00:00:01", {{0xFF, 0, 0, 0, 0, 1}}},
      {"blanks before numbers, 0x prefix, text after", " 02: A7:\t0x3C:00:00:01 tail", 6, "02:A7:3C:00:00:01",
       {{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x01}}},
      {"dashes read one number", "02-A7-3C-0A-0B-0C\n", 1, nullptr, {}},
      {"blank before a colon ends it", "02 :A7:3C:00:00:01", 1, nullptr, {}},
      {"fewer than six", "02:A7:3C:00:00\n", 5, nullptr, {}},
      {"empty", "", 0, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t pos = 0;
    const ScannedMac mac = ScanColonMac(c.text, pos);
    EXPECT_EQ(mac.count, c.count);
    // For an incomplete address only the count is checked, not its text or value.
    if (c.shown != nullptr) {
      EXPECT_EQ(mac.Text(), c.shown);
      EXPECT_EQ(mac.ToMac(), c.mac);
    }
  }
}

TEST(ScannedMacTest, ListStopsAtTheFirstIncompleteAddress) {
  // Addresses may be separated by line ends or blanks, and duplicates are kept. "stations" holds
  // no number where one is expected, so the list ends there and the complete address behind it is
  // not reached.
  const auto list = ScanColonMacList("02:A7:3C:00:00:01\r\n02:a7:3c:0:0:2 02:A7:3C:00:00:02\nstations: 3\n02:A7:3C:00:00:09\n");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Text(), "02:A7:3C:00:00:01");
  EXPECT_EQ(list[1].Text(), "02:A7:3C:00:00:02");
  EXPECT_EQ(list[2].Text(), "02:A7:3C:00:00:02");
  EXPECT_TRUE(ScanColonMacList("").empty());
}

TEST(LineTestResultTest, MatchesThePatternUpToTheFirstMismatch) {
  struct Case {
    const char* name;
    const char* line;
    // Counts the values read in order: packet count, per, snr and the two rate words. Values after
    // the first mismatch keep 0 or an empty text.
    int fields;
    float per;
    float snr;
    const char* rate1;
    const char* rate2;
  };
  // A value counts as soon as it is read, even if the literal after it fails: with "dB" the SNR of
  // 3 is kept and the count is 3. In "pkts10000per0.5 snr" the count word takes "10000per0.5" up
  // to the blank, and "snr" then does not match "per", which leaves one field. The number -0.25e1
  // gives -2.5 and may touch the next word.
  const Case cases[] = {
      {"text before the keyword is ignored", "12:03 pkts 10000 per 0.5 snr 35.2 db, rate: AB CD\n", 5, 0.5f, 35.2f,
       "AB", "CD"},
      {"plain", "pkts 10000 per 0.0001 snr 12 db, rate: AB CD", 5, 0.0001f, 12, "AB", "CD"},
      {"only the packet count", "pkts 10000\n", 1, 0, 0, "", ""},
      {"literal stops at upper-case B", "pkts 10000 per 0.00001 snr 3 dB, rate: AB CD", 3, 0.00001f, 3, "", ""},
      {"one rate word", "pkts 10000 per 0.5 snr 35.2 db, rate: AB", 4, 0.5f, 35.2f, "AB", ""},
      {"blanks are optional and may be any white space", "pkts\t7 per-0.25e1snr 1E1   db,rate:\tA\tB", 5, -2.5f, 10,
       "A", "B"},
      {"long rate words are cut to 19", "pkts 1 per 0 snr 0 db, rate: ABCDEFGHIJKLMNOPQRSTUVWXYZ CD", 5, 0, 0,
       "ABCDEFGHIJKLMNOPQRS", "CD"},
      {"an exponent without digits is no number", "pkts 1 per 1e snr 2 db, rate: A B", 1, 0, 0, "", ""},
      {"the count word runs to the next blank", "pkts10000per0.5 snr 35.2 db, rate: AB CD", 1, 0, 0, "", ""},
      {"no keyword", "per 0.5 snr 35.2 db, rate: AB CD", 0, 0, 0, "", ""},
      {"keyword with nothing after it", "result: pkts \n", 0, 0, 0, "", ""},
      {"empty", "", 0, 0, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LineTestResult result = ParseLineTestResult(c.line);
    EXPECT_EQ(result.fields, c.fields);
    // Exact comparison is intended: the parser has to round to the same single-precision value as
    // the literal in the table.
    EXPECT_EQ(result.per, c.per);
    EXPECT_EQ(result.snr, c.snr);
    EXPECT_EQ(result.rate1, c.rate1);
    EXPECT_EQ(result.rate2, c.rate2);
  }
}

// 1e-60 is below the smallest single-precision number and -1e60 beyond the largest magnitude. Both
// still count as read, so the match goes on to the rate words.
TEST(LineTestResultTest, NumbersBeyondSinglePrecisionBecomeInfinityOrZero) {
  const LineTestResult result = ParseLineTestResult("pkts 1 per 1e-60 snr -1e60 db, rate: A B");
  EXPECT_EQ(result.fields, 5);
  EXPECT_EQ(result.per, 0.0f);
  EXPECT_EQ(result.snr, -std::numeric_limits<float>::infinity());
}

TEST(NumberTextTest, SinglePrecisionValuesWidenedWithFifteenDigits) {
  struct Case {
    float value;
    const char* text;
    const char* shown;
    const char* shownWithComma;
  };
  // The shown text is the first five characters of the long text, without rounding and without any
  // exponent: 0.0122999995946884 gives "0.012" and 1.00000002004088E20 gives "1.000". The sign
  // counts as a character, so -35.2 loses one digit. 0.0001 in single precision lies just below
  // 1E-4 and takes the exponent form, whereas 1e15 becomes 999999986991104, which has fifteen
  // digits and is written out.
  const Case cases[] = {
      {35.2f, "35.2000007629395", "35.20", "35,20"},
      {12.0f, "12", "12", "12"},
      {0.0123f, "0.0122999995946884", "0.012", "0,012"},
      {0.0f, "0", "0", "0"},
      {0.0001f, "9.99999974737875E-5", "9.999", "9,999"},
      {-35.2f, "-35.2000007629395", "-35.2", "-35,2"},
      {-0.0005f, "-0.000500000023748726", "-0.00", "-0,00"},
      {1e20f, "1.00000002004088E20", "1.000", "1,000"},
      {1e15f, "999999986991104", "99999", "99999"},
      {123456789.0f, "123456792", "12345", "12345"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NumberText(static_cast<double>(c.value), "."), c.text);
    EXPECT_EQ(ShownNumberText(c.value, "."), c.shown);
    EXPECT_EQ(ShownNumberText(c.value, ","), c.shownWithComma);
  }
  // The form follows the magnitude after rounding to 15 digits.
  EXPECT_EQ(NumberText(9.999999999999999e-5, "."), "0.0001");
  EXPECT_EQ(NumberText(0.00001, "."), "1E-5");
  EXPECT_EQ(NumberText(999999999999999.0, "."), "999999999999999");
  // Sixteen digits before the point are more than the fifteen available, so the exponent form
  // starts here, one above the value in the previous check.
  EXPECT_EQ(NumberText(1e15, "."), "1E15");
  EXPECT_EQ(NumberText(35.2000007629395, ","), "35,2000007629395");
  // A separator of several bytes still counts as one character.
  EXPECT_EQ(ShownNumberText(35.2f, "\xD9\xAB"), "35\xD9\xAB" "20");  // U+066B
}

// The leading blank belongs to the returned text. The addresses appear with dashes here, unlike
// the colon form in the result files.
TEST(ArgumentTextTest, ToolArgumentsBeginWithABlank) {
  EXPECT_EQ(PerTestArguments("192.168.0.10", LocalA, RemoteB, "255"),
            " 192.168.0.10 02-A7-3C-00-00-01 02-A7-3C-00-00-02 255 1400 10000");
  EXPECT_EQ(StationsArguments("192.168.0.10", LocalA), " 192.168.0.10 02-A7-3C-00-00-01");
}

TEST(PeSettingTest, OnlyOnePlainWordWithinTheArgumentLimitPasses) {
  const std::string longIp = "192.168.100.200";  // the longest dotted address
  // The 64 are five blanks before the other words, the 15-character address, two MAC texts of 17
  // characters, "1400" and "10000", and the blank before the setting; a shorter IP address leaves
  // more room.
  const std::string fits(35, '9');                // 64 + 35 = 99 characters with longIp
  struct Case {
    const char* name;
    std::string setting;
    bool accepted;
  };
  // Letters, digits, point, dash and underscore pass. Refused are characters the Windows command
  // processor treats specially, blanks and tabs, and bytes outside ASCII, since the setting
  // becomes one word of a batch file's arguments.
  const Case cases[] = {
      {"0", "0", true},
      {"255", "255", true},
      {"leading zeros", "007", true},
      {"hexadecimal", "0xFF", true},
      {"letters, point, dash, underscore", "Auto_8.5-b", true},
      {"exactly the limit", fits, true},
      {"one over the limit", fits + "9", false},
      {"empty", "", false},
      {"blank inside", "25 5", false},
      {"leading blank", " 255", false},
      {"command separator", "255&del x", false},
      {"pipe", "255|more", false},
      {"redirection", "255>out", false},
      {"escape", "255^", false},
      {"percent", "%PATH%", false},
      {"delayed expansion", "!x!", false},
      {"quote", "\"255\"", false},
      {"parentheses", "(255)", false},
      {"argument separators", "2,5;5=", false},
      {"tab", "255\t1", false},
      {"non-ASCII", "25\xC2\xB5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto problem = PeSettingProblem(longIp, LocalA, RemoteB, c.setting);
    EXPECT_EQ(!problem.has_value(), c.accepted) << problem.value_or("");
    if (problem) {
      EXPECT_NE(problem->find("PE setting"), std::string::npos) << *problem;
    }
  }
  // The message has to name the room left for this very address, 99 - 64 = 35, and not just say
  // that the setting is too long.
  const auto tooLong = PeSettingProblem(longIp, LocalA, RemoteB, fits + "9");
  ASSERT_TRUE(tooLong);
  EXPECT_NE(tooLong->find("at most 35"), std::string::npos) << *tooLong;
}

}  // namespace
}  // namespace quillex
