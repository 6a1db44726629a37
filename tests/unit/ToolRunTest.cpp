#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/ToolRun.h"

namespace quillex {
namespace {

TEST(OutputTailTest, KeepsTheLastBytesAndSaysWhenItDropped) {
  OutputTail tail(8);
  tail.Append("abc");
  tail.Append("def");
  EXPECT_EQ(tail.Text(), "abcdef");
  EXPECT_FALSE(tail.Truncated());
  // Six bytes are held and four arrive, which makes ten for a limit of 8, so the two oldest, ab,
  // are dropped.
  tail.Append("ghij");
  EXPECT_EQ(tail.Text(), "cdefghij");
  EXPECT_TRUE(tail.Truncated());
  tail.Append("0123456789");  // one piece larger than the whole limit
  EXPECT_EQ(tail.Text(), "23456789");

  EXPECT_EQ(tail.Take(), "23456789");
  EXPECT_EQ(tail.Text(), "");
  tail.Append("xy");
  EXPECT_EQ(tail.Take(), "xy");
  EXPECT_TRUE(tail.Truncated());  // the drop before the takes is remembered
}

// A window that runs tools all night keeps the newest runs within a count and a total of
// output, letting the oldest go first, and always keeps the newest run whole.
TEST(KeptToolRunsTest, KeepsTheNewestWithinTheBoundsAndCountsTheRest) {
  KeptToolRuns kept;
  const auto run = [](int number, std::size_t outputBytes) {
    ToolRunRecord record;
    record.commandLine = "\"per_test.bat\" " + std::to_string(number);
    record.output.assign(outputBytes, 'x');
    return record;
  };
  for (int n = 1; n <= static_cast<int>(KeptToolRuns::MaxRuns) + 5; ++n) kept.Add(run(n, 100));
  EXPECT_EQ(kept.Runs().size(), KeptToolRuns::MaxRuns);
  EXPECT_EQ(kept.Dropped(), 5u);
  EXPECT_EQ(kept.Runs().front().commandLine, "\"per_test.bat\" 6");
  EXPECT_EQ(kept.Runs().back().commandLine, "\"per_test.bat\" 1005");

  // Output past the total lets older runs go, however few there are...
  kept.Add(run(2000, KeptToolRuns::MaxOutputBytes - 1000));
  EXPECT_EQ(kept.Runs().size(), 11u);  // the big one and the ten before it (100 bytes each)
  EXPECT_EQ(kept.Dropped(), 5u + 990u);
  // ...but the newest stays whole even when it alone is over the total.
  kept.Add(run(2001, KeptToolRuns::MaxOutputBytes + 1));
  ASSERT_EQ(kept.Runs().size(), 1u);
  EXPECT_EQ(kept.Runs().front().commandLine, "\"per_test.bat\" 2001");
  EXPECT_EQ(kept.Dropped(), 5u + 990u + 11u);
}

TEST(LatestOutputLineTest, LastLineWithText) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"only blanks and line ends", " \n\t\r\n  \n", ""},
      {"one line without end", "Programming 10%", "Programming 10%"},
      {"ends with a line end", "a\nProgramming 20%\n", "Programming 20%"},
      {"blank lines after it", "first\nsecond\n\n   \n", "second"},
      {"CR LF line ends", "one\r\ntwo\r\n", "two"},
      {"a counter redrawn with CR", "Programming 10%\rProgramming 20%\r", "Programming 20%"},
      {"blanks around it", "x\n   Erasing the flash  \n", "Erasing the flash"},
  };
  // CR ends a line just as LF does, so of a counter redrawn in place only the last state counts.
  // Lines of blanks are skipped and the blanks around the found line are cut.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LatestOutputLine(c.text), c.expected);
  }
}

TEST(ProgressPercentTest, ReadsTheLastPercentageOfALine) {
  struct Case {
    const char* line;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {"40%", 40},
      {"Programming 40 %", 40},
      {"Programming 100%", 100},
      {"0%", 0},
      {"erased 100%, writing 35%", 35},
      {"Erasing the flash", std::nullopt},
      {"%", std::nullopt},
      {"150%", std::nullopt},
      {"1.5%", std::nullopt},
      {"v2%", std::nullopt},
      {"12345%", std::nullopt},
      {"rate 12.5% done 60%", 60},
  };
  // The number must stand whole and lie within 0 to 100. 1.5% must not be read as 5, nor v2% as 2,
  // and 150% gives nothing instead of being cut to 100. A refused number does not hide a good one
  // after it: 12.5% and then 60% gives 60.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ProgressPercent(c.line), c.expected);
  }
}

TEST(StopToolQuestionTest, AFlashWarnsAndDefaultsToNo) {
  const StopQuestion flash = StopToolQuestion("program_flash.bat");
  // The tool's name decides the case: the flash tool gets the warning and No as its default,
  // version.bat a plain question with Yes.
  EXPECT_FALSE(flash.defaultYes);
  EXPECT_NE(flash.text.find("unusable"), std::string::npos);
  EXPECT_NE(flash.text.find("program_flash.bat"), std::string::npos);

  const StopQuestion version = StopToolQuestion("version.bat");
  EXPECT_TRUE(version.defaultYes);
  EXPECT_EQ(version.text.find("unusable"), std::string::npos);
  EXPECT_EQ(flash.caption, "Stop Tool");
  EXPECT_EQ(version.caption, "Stop Tool");
}

TEST(ToolWakeTest, ANotificationFromAnotherThreadIsNeitherMissedNorRepeated) {
  ToolWake wake;
  std::vector<ToolActivity> hooked;
  wake.SetHook([&](ToolActivity activity) { hooked.push_back(activity); });
  wake.Notify(ToolActivity::Output);  // before anyone waits: kept
  // Even a zero time-out succeeds, because the notification came first and was kept. The wait uses
  // it up, so Take finds nothing.
  EXPECT_TRUE(wake.WaitFor(std::chrono::milliseconds(0)));
  EXPECT_FALSE(wake.Take());
  EXPECT_FALSE(wake.Ended());

  std::thread notifier([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    wake.Notify(ToolActivity::Ended);
  });
  EXPECT_TRUE(wake.WaitFor(std::chrono::seconds(30)));  // returns on the notification, not the time-out
  // Joining first matters: the hook adds to the vector on behalf of the other thread, and the
  // vector has no lock.
  notifier.join();
  EXPECT_EQ(hooked, (std::vector<ToolActivity>{ToolActivity::Output, ToolActivity::Ended}));
  // The end is remembered once its notification is taken.
  EXPECT_TRUE(wake.Ended());

  wake.SetHook({});
  wake.Notify(ToolActivity::Output);
  // An empty hook switches the call off, so the count stays at 2, yet the notification itself is
  // still kept for Take.
  EXPECT_EQ(hooked.size(), 2u);
  EXPECT_TRUE(wake.Take());
  EXPECT_FALSE(wake.WaitFor(std::chrono::milliseconds(1)));
  EXPECT_TRUE(wake.Ended());
}

}  // namespace
}  // namespace quillex
