// The line monitor's data below the window: quality words, the bounded chart series,
// and the samples file (written row by row, read back, hand edits; a kill and a full
// disk in LineSamplesPosixTest.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diag/LineMonitor.h"
#include "diag/LineQuality.h"
#include "diag/LineSeries.h"
#include "diag/SamplesFile.h"
#include "LineSampleMakers.h"
#include "support/TestSupport.h"

namespace quillex {
namespace {

using test::Failed;
using test::Measured;

TEST(LineQualityTest, ThresholdsDecideTheWord) {
  struct Case {
    double snr, per;
    LineQuality expected;
  };
  const Case cases[] = {
      {35.2, 0, LineQuality::Good},       {20.0, 0.0199, LineQuality::Good},
      {19.9, 0, LineQuality::Marginal},   {30, 0.02, LineQuality::Marginal},
      {12.0, 0.0999, LineQuality::Marginal}, {11.9, 0, LineQuality::Poor},
      {30, 0.1, LineQuality::Poor},       {-3, 1, LineQuality::Poor},
  };
  for (const Case& c : cases) EXPECT_EQ(RateLine(c.snr, c.per), c.expected) << c.snr << " dB, PER " << c.per;
}

// A night of tests fits the series' fixed size; the extremes and every failure survive
// the merging, and the statistics count every test.
TEST(LineSeriesTest, StaysBoundedAndKeepsExtremesAndFailures) {
  LineSeries series(64);
  LineStats stats;
  const long tests = 100'000;
  for (long n = 0; n < tests; ++n) {
    // Ordinary SNRs cycle through 20 to 26, so the one dip to 3.5 and the one failure stand out
    // and can be looked for after the merging.
    LineSample s = n == 77'777 ? Failed("Err: can't open Kernel\\snr.tmp") : Measured(static_cast<double>(20 + n % 7), 0.001);
    if (n == 12'345) s = Measured(3.5, 0.4);
    series.Add(static_cast<double>(n) * 3, s);
    stats.Add(s, 3);
  }
  ASSERT_LE(series.Buckets().size(), 64u);
  double low = 100;
  int failed = 0;
  double failedAt = -1;
  for (const SeriesBucket& b : series.Buckets()) {
    // A bucket that holds nothing but failures has no measured SNR to offer, so it is left out of
    // the minimum.
    if (b.measured > 0) low = std::min(low, b.snrMin);
    failed += b.failed;
    if (b.failed > 0) failedAt = b.start;
    EXPECT_LE(b.start, b.end);
  }
  EXPECT_EQ(low, 3.5);
  EXPECT_EQ(failed, 1);
  // Merging can only move a bucket's start back from the failed test's own time, 77'777 * 3 =
  // 233'331 seconds, never past it.
  EXPECT_LE(failedAt, 77'777 * 3.0);
  EXPECT_EQ(stats.tests, tests);
  EXPECT_EQ(stats.failures, 1);
  // The failed sample carries an SNR and a PER of 0. A minimum of 3.5 here, and of 0.001 for the
  // PER below, shows that failures are counted but stay out of the ranges.
  EXPECT_EQ(*stats.snr.min, 3.5);
  EXPECT_EQ(*stats.snr.max, 26);
  EXPECT_DOUBLE_EQ(stats.SecondsPoorOrWorse(), 6);  // the poor test and the failed one
  EXPECT_EQ(RangeText(stats.per, "%.4g").substr(0, 6), "0.001 ");
}

TEST(SamplesFileTest, RowsReadBackAsWritten) {
  test::TempDir dir;
  const auto path = SamplesFilePath(dir.path(), Mac{{2, 0xA7, 0x3C, 0, 0, 6}}, std::chrono::system_clock::now());
  EXPECT_TRUE(path.filename().string().starts_with("line-monitor-"));
  EXPECT_TRUE(path.filename().string().ends_with("-02-A7-3C-00-00-06.csv"));
  {
    SamplesFile file;
    ASSERT_FALSE(file.Open(path));
    ASSERT_FALSE(file.Append(Measured(26.4, 0.002)));
    // The leading =, the comma and the quotes all need treatment in a CSV field, and the reader
    // has to undo it for the text to compare equal below.
    ASSERT_FALSE(file.Append(Failed("=cmd, \"quoted\" / Err: Diagnose fail.")));
    ASSERT_FALSE(file.Append(Measured(9.2, 0.18)));
  }
  std::string error;
  const auto read = ReadSamplesFile(path, error);
  ASSERT_TRUE(read) << error;
  EXPECT_TRUE(read->problems.empty());
  ASSERT_EQ(read->samples.size(), 3u);
  EXPECT_DOUBLE_EQ(read->samples[0].snr, 26.4);
  EXPECT_EQ(read->samples[0].pe, "16MBd/8bpb/Mask2");
  // The maker's time is fixed and in whole seconds, so it can survive the trip through text
  // exactly.
  EXPECT_EQ(read->samples[0].time, Measured(0, 0).time);
  EXPECT_FALSE(read->samples[1].ok);
  EXPECT_EQ(read->samples[1].decidedBy, "=cmd, \"quoted\" / Err: Diagnose fail.");
  EXPECT_EQ(read->samples[2].quality, LineQuality::Poor);
}

// Edited by hand: rows that no longer read are named with their line, the rest load.
TEST(SamplesFileTest, HandEditedRowsAreNamedAndTheRestLoad) {
  test::TempDir dir;
  const auto path = dir.path() / "edited.csv";
  const std::string good = SamplesCsvLine(Measured(26.4, 0.002));
  test::WriteFile(path, SamplesCsvHeader() + good + "garbage\r\n" +
                            "\"2026-12-17T06:05:09+01:00\",abc,0,x,ok,good,3.0,\r\n" +
                            "\"2026-12-17T06:05:09+01:00\",,,,failed,good,3.0,why\r\n" +
                            "\"2026-13-17T06:05:09+01:00\",20,0,x,ok,good,3.0,\r\n" + good);
  std::string error;
  const auto read = ReadSamplesFile(path, error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->samples.size(), 2u);
  ASSERT_EQ(read->problems.size(), 4u);
  EXPECT_TRUE(read->problems[0].starts_with("line 3: ")) << read->problems[0];
  EXPECT_TRUE(read->problems[3].starts_with("line 6: ")) << read->problems[3];

  // A wrong header refuses the whole file instead of naming rows. The same error string serves all
  // four refusals, so each must put its own reason there.
  test::WriteFile(path, "Start,Seconds\r\n");
  EXPECT_FALSE(ReadSamplesFile(path, error));
  EXPECT_NE(error.find("not a line monitor's samples file"), std::string::npos) << error;
  EXPECT_FALSE(ReadSamplesFile(dir.path(), error));
  EXPECT_NE(error.find("it is not a file"), std::string::npos) << error;
  test::WriteFile(path, "");
  EXPECT_FALSE(ReadSamplesFile(path, error));
  EXPECT_NE(error.find("it is empty"), std::string::npos) << error;
  EXPECT_FALSE(ReadSamplesFile(dir.path() / "gone.csv", error));
  EXPECT_NE(error.find("Can't open"), std::string::npos) << error;
}

}  // namespace
}  // namespace quillex
