// The line survey and the line monitor against the simulated tool set: the survey runs
// the tab's own Diagnose for every station, the monitor keeps every test of a station that
// comes and goes, and both leave their job records.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "DemoFolder.h"
#include "core/PathText.h"
#include "diag/Diagnose.h"
#include "diag/LineMonitor.h"
#include "diag/LineSurvey.h"
#include "diag/SamplesFile.h"
#include "jobs/JobRun.h"
#include "support/CsvReader.h"

namespace fs = std::filesystem;

namespace quillex {
namespace {

using Lines = std::vector<std::string>;

const Mac A{{0x02, 0xA7, 0x3C, 0, 0, 0}};

Mac Station(std::uint8_t last) { return Mac{{0x02, 0xA7, 0x3C, 0, 0, last}}; }

// Every Kernel tool becomes a wrapper that notes its name, folder and words in calls.txt,
// as "per_test.bat in /Kernel [words]". On Windows the batch tools do (a line before they
// run the simulator); read.exe is the simulator itself and cannot be wrapped, so its
// calls are not noted there.
#ifdef _WIN32
constexpr std::size_t NotedPerDiagnose = 1;  // per_test.bat

void NoteToolCalls(const test::DemoFolder& demo) {
  for (const auto& entry : fs::directory_iterator(demo.path() / "Kernel")) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".bat")) continue;
    test::WriteFile(entry.path(), "@echo off\r\necho %~nx0 in %CD% [%*]>>\"" + PathText(demo.path() / "calls.txt") +
                                      "\"\r\n\"%~dp0quillex-sim.exe\" --as \"%~f0\" %*\r\nexit /b %ERRORLEVEL%\r\n");
  }
}
#else
constexpr std::size_t NotedPerDiagnose = 2;  // read.exe, per_test.bat

void NoteToolCalls(const test::DemoFolder& demo) {
  for (const auto& entry : fs::directory_iterator(demo.path() / "Kernel")) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".bat") && !name.ends_with(".exe")) continue;
    fs::remove(entry.path());
    test::WriteScript(entry.path(), "#!/bin/bash\nhere=$(pwd)\necho \"$(basename \"$0\") in ${here#" +
                                        demo.path().string() + "} [$*]\" >> \"" + (demo.path() / "calls.txt").string() +
                                        "\"\nexec -a \"$0\" \"" QUILLEX_SIM "\" \"$@\"\n");
  }
}
#endif

Lines TakeCalls(const test::DemoFolder& demo) {
  Lines lines;
  std::istringstream text(test::ReadFile(demo.path() / "calls.txt"));
  const std::string root = PathText(demo.path());
  for (std::string line; std::getline(text, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The folder as the demo's own: "in C:\\...\\Kernel" becomes "in /Kernel".
    if (const auto at = line.find(" in " + root); at != std::string::npos) {
      line.erase(at + 4, root.size());
      for (std::size_t i = at + 4; i < line.size() && line[i] != ' '; ++i)
        if (line[i] == '\\') line[i] = '/';
    }
    lines.push_back(line);
  }
  fs::remove(demo.path() / "calls.txt");
  return lines;
}

class LineRunTest : public testing::Test {
 protected:
  LineRunTest() {
    test::SetUserFolder(userFolder.path());
    ctx.CurrentIp = "192.0.2.2";
    ctx.LocalMac = A;
  }
  test::TempDir userFolder;
  test::DemoFolder demo;
  test::RecordingUi ui;
  AppContext ctx{ui, demo.path()};
  JobLog jobs{FrontEnd::Window};
};

TEST_F(LineRunTest, SurveyRunsTheTabsDiagnoseForEveryStation) {
  NoteToolCalls(demo);
  // What the tab's Diagnose calls for each of A's six stations.
  Lines expected;
  for (std::uint8_t n = 1; n <= 6; ++n) {
    ctx.RemoteMac = Station(n);
    Diagnose(ctx, "255", ".", nullptr);
  }
  expected = TakeCalls(demo);
  ui.messages.clear();
  ASSERT_EQ(expected.size(), 6 * NotedPerDiagnose);
  // A fresh demo, so the varying stations measure from their first test again.
  fs::remove(demo.path() / "Kernel" / "line-tests.txt");

  ctx.LocalMac = Mac{};  // the query finds the A target
  const SurveyResult survey = RunSurvey(ctx, {"255", ".", "Bench adapter", &jobs});
  const Lines calls = TakeCalls(demo);

  ASSERT_TRUE(survey.listed) << survey.listFailure;
  EXPECT_EQ(survey.local, A);
  ASSERT_EQ(calls.size(), 2 + 6 * NotedPerDiagnose);
  EXPECT_TRUE(calls[0].starts_with("query_address.bat in /Kernel [192.0.2.2]")) << calls[0];
  EXPECT_TRUE(calls[1].starts_with("get_stations.bat in /Kernel [192.0.2.2 02-A7-3C-00-00-00]")) << calls[1];
  EXPECT_EQ(Lines(calls.begin() + 2, calls.end()), expected);

  // No box stood in the way; each station has its row, the poor one says so.
  EXPECT_TRUE(ui.messages.empty());
  ASSERT_EQ(survey.samples.size(), 6u);
  EXPECT_EQ(survey.samples[0].quality, LineQuality::Good);
  EXPECT_EQ(survey.samples[0].snrText, "35.20");
  EXPECT_EQ(survey.samples[4].remote, Station(5));
  EXPECT_EQ(survey.samples[4].quality, LineQuality::Poor);
  for (const LineSample& s : survey.samples) {
    EXPECT_TRUE(s.ok) << s.decidedBy << ToolRunsText(s.toolRuns);
    EXPECT_EQ(s.toolRuns.size(), 2u);
    EXPECT_EQ(s.logLines.front(), "connect to A target(local):");
  }
  std::vector<LineSample> sorted = survey.samples;
  SortSamples(sorted, SurveyOrder::Quality);
  EXPECT_EQ(sorted.front().remote, Station(5));

  // One Diagnose record per station, each naming its B target in the last columns.
  const auto csv = test::ReadCsv(test::ReadFile(JobsFilePath(demo.path())));
  ASSERT_EQ(csv.size(), 7u);
  EXPECT_EQ(csv[0][18], "Remote MAC");
  EXPECT_EQ(csv[5][3], "Diagnose");
  EXPECT_EQ(csv[5][18], "02-A7-3C-00-00-05");
  EXPECT_EQ(csv[5][15], "9.199");
}

TEST_F(LineRunTest, SurveyWithoutStationsOrTargetSaysWhy) {
  demo.EditNetwork([](nlohmann::json& net) { test::DemoFolder::TargetA(net)["stations"] = nlohmann::json::array(); });
  SurveyResult survey = RunSurvey(ctx, {});
  EXPECT_TRUE(survey.listed) << survey.listFailure << ToolRunsText(ui.runs);
  EXPECT_TRUE(survey.stations.empty());
  EXPECT_EQ(survey.listFailure, "Can't find B Target (Remote Target)");

  demo.EditNetwork([](nlohmann::json& net) { test::DemoFolder::TargetA(net)["faults"] = {{"no_answer", true}}; });
  survey = RunSurvey(ctx, {});
  EXPECT_FALSE(survey.listed);
  EXPECT_TRUE(survey.listFailure.starts_with("Can't query MAC address.")) << survey.listFailure;
  EXPECT_TRUE(ui.messages.empty());
}

// The station that comes and goes: twelve tests back to back, the drop-outs (its 9th and
// 10th test) are failed rows that say why, and the file holds every test.
TEST_F(LineRunTest, MonitorKeepsEveryTestOfAStationThatComesAndGoes) {
  MonitorSettings settings;
  settings.remote = Station(6);
  settings.test = {"255", ".", "Bench adapter", &jobs};
  settings.count = 12;
  LineSeries series;
  std::vector<LineSample> seen;
  MonitorEvents events;
  events.finished = [&](const LineSample& s, const LineStats&) { seen.push_back(s); };
  const MonitorResult result = RunMonitor(ctx, settings, events, &series);

  EXPECT_EQ(result.stats.tests, 12);
  EXPECT_EQ(result.stats.failures, 2);
  EXPECT_FLOAT_EQ(static_cast<float>(*result.stats.snr.min), 11.8f);
  EXPECT_TRUE(result.fileProblem.empty()) << result.fileProblem;
  ASSERT_EQ(seen.size(), 12u);
  EXPECT_FALSE(seen[8].ok);
  EXPECT_NE(seen[8].decidedBy.find("Err: can't open Kernel\\snr.tmp"), std::string::npos) << seen[8].decidedBy;
  EXPECT_TRUE(seen[10].ok);

  std::string error;
  const auto read = ReadSamplesFile(result.samplesFile, error);
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(read->samples.size(), 12u);
  EXPECT_EQ(read->samples[9].quality, LineQuality::Failed);
  EXPECT_EQ(read->samples[9].decidedBy, seen[9].decidedBy);
  EXPECT_EQ(read->samples[2].quality, LineQuality::Marginal);  // the dip to 13.1 dB

  // One record for the session, not one per test.
  const auto csv = test::ReadCsv(test::ReadFile(JobsFilePath(demo.path())));
  ASSERT_EQ(csv.size(), 2u);
  EXPECT_EQ(csv[1][3], "Line Monitor");
  EXPECT_EQ(csv[1][10], "failed");
  EXPECT_EQ(csv[1][11], "12 tests, 2 failed");
  EXPECT_EQ(csv[1][15].substr(0, 7), "11.8 / ");
  EXPECT_EQ(csv[1][18], "02-A7-3C-00-00-06");
  EXPECT_EQ(csv[1][19], result.samplesFile.filename().string());
}

// A station that never answers: every test is a failed row, and the session's record
// leaves its SNR and PER cells empty, as a failed Diagnose's record does, never "-".
TEST_F(LineRunTest, AMonitorWithoutOneResultRecordsEmptyValues) {
  demo.EditNetwork([](nlohmann::json& net) { test::DemoFolder::TargetA(net)["faults"] = {{"no_answer", true}}; });
  MonitorSettings settings;
  settings.remote = Station(1);
  settings.test = {"255", ".", "Bench adapter", &jobs};
  settings.count = 2;
  const MonitorResult result = RunMonitor(ctx, settings, {});
  EXPECT_EQ(result.stats.failures, 2);
  const auto csv = test::ReadCsv(test::ReadFile(demo.path() / "Reports" / "jobs.csv"));
  ASSERT_EQ(csv.size(), 2u);
  EXPECT_EQ(csv[1][10], "failed");
  EXPECT_EQ(csv[1][11], "2 tests, 2 failed");
  EXPECT_EQ(csv[1][15], "");
  EXPECT_EQ(csv[1][16], "");
}

TEST_F(LineRunTest, MonitorStopsAfterTheRunningTest) {
  MonitorSettings settings;
  settings.remote = Station(1);
  long started = 0;
  MonitorEvents events;
  events.started = [&](long) { ++started; };
  events.stopRequested = [&] { return started == 2; };
  const MonitorResult result = RunMonitor(ctx, settings, events);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.stats.tests, 2);
  EXPECT_EQ(result.stats.failures, 0);
}

}  // namespace
}  // namespace quillex
