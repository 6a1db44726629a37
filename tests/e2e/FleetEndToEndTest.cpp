// Parallel fleet Downloads against the simulated tool set: work copies, the scheduler,
// records, Stop and clean-up, with real tools and real files.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "FleetFixture.h"
#include "core/PathText.h"
#include "jobs/FolderLock.h"
#include "upgrade/Download.h"

namespace quillex {
namespace {

using namespace fleet_test;

// A command line as seen from its folder: the folder's path replaced by "<folder>".
std::vector<std::string> AsSeenFromFolder(const std::vector<ToolRunRecord>& runs, const fs::path& folder) {
  std::vector<std::string> seen;
  const std::string prefix = PathText(folder);
  for (const ToolRunRecord& run : runs) {
    for (std::string text : {run.commandLine, run.workingDirectory}) {
      for (std::size_t at; (at = text.find(prefix)) != std::string::npos;) text.replace(at, prefix.size(), "<folder>");
      seen.push_back(text);
    }
  }
  return seen;
}

TEST_F(FleetEndToEndTest, DownloadInAWorkCopyRunsTheToolsOfTheMainFoldersDownload) {
  FleetSettings settings = Settings(1);
  settings.queryVersionFirst = false;  // only the Download itself, to compare
  FleetRun run(settings, {Bench(0)}, events.Handler());
  ASSERT_EQ(run.Start(), std::nullopt);
  const fs::path copy = run.CopiesFolder() / "1";
  run.Wait();
  const FleetTargetResult fleet = run.Results()[0];
  EXPECT_EQ(fleet.verdict, Verdict::Ok) << fleet.decidedBy;

  // The same target, put back on old firmware, upgraded in the main folder.
  demo.EditNetwork([](json& network) { BenchTarget(network, 0)["version"] = OldFirmware; });
  test::RecordingUi ui;
  test::RecordingLog log;
  AppContext ctx(ui, demo.path());
  ctx.CurrentIp = "192.0.2.2";
  ctx.UpgradeMac = Bench(0);
  EXPECT_EQ(DownloadFirmware(ctx, &log).verdict, Verdict::Ok);

  const auto inMain = AsSeenFromFolder(ui.runs, demo.path());
  EXPECT_EQ(AsSeenFromFolder(fleet.toolRuns, copy), inMain);
  // get_devinf, read, program_flash, version, get_device_type, get_devinf: line and folder
  ASSERT_EQ(inMain.size(), 12u);
  const fs::path kernel = fs::path("<folder>") / "Kernel";
  EXPECT_EQ(inMain[4], "\"" + PathText(kernel / "program_flash.bat") +
                           "\"  192.0.2.2 02-A7-3C-00-01-00 Phone_4-20_1.0 ..\\Tool\\prm_Quillex5.inf 02-A7-3C-00-01-00");
  EXPECT_EQ(inMain[5], PathText(kernel));
  EXPECT_TRUE(NoCopiesLeft());
  EXPECT_EQ(Records().size(), 1u);
}

TEST_F(FleetEndToEndTest, EachTargetGetsItsOwnVerdictRecordAndRowWhileTheOthersFinish) {
  struct Case {
    int bench;
    json faults;
    Verdict verdict;
    std::string decidedBy;
  };
  const std::vector<Case> cases = {
      {0, json::object(), Verdict::Ok, "Upgrade complete. Current Version is " + NewFirmware},
      {1, {{"exit", {{"program_flash.bat", -101}}}}, Verdict::Failed, "Err: invalid input of program_flash.bat."},
      {2, {{"exit", {{"program_flash.bat", -102}}}}, Verdict::Failed, "Err: failed to process parameters of mkprm.exe"},
      {3, {{"exit", {{"program_flash.bat", -103}}}}, Verdict::Failed, "Err: prm.inf not found."},
      {4, {{"exit", {{"program_flash.bat", -104}}}}, Verdict::Failed, "Err: image generation failed."},
      {5, {{"exit", {{"program_flash.bat", -105}}}}, Verdict::Failed, "Err: flash programming failed."},
      {6, {{"no_answer", true}}, Verdict::Failed, "HW doesn't match, upgrade failed. get_devinf.bat ended with 1 but left no get_devinf.tmp."},
      {7, json::object(), Verdict::Ok, "Upgrade complete. Current Version is " + NewFirmware},
  };
  demo.EditNetwork([&](json& network) {
    for (const Case& row : cases) {
      if (!row.faults.empty()) BenchTarget(network, row.bench)["faults"] = row.faults;
    }
  });
  std::vector<Mac> targets;
  for (const Case& row : cases) targets.push_back(Bench(row.bench));

  FleetRun run(Settings(4), targets, events.Handler());
  ASSERT_EQ(run.Start(), std::nullopt);
  EXPECT_EQ(run.Workers(), 4);
  run.Wait();
  ASSERT_TRUE(events.WaitUntil(RunEnded));

  const auto results = run.Results();
  const auto records = Records();
  ASSERT_EQ(records.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(MacHyphenText(targets[i]));
    EXPECT_EQ(results[i].state, FleetState::Done);
    EXPECT_EQ(results[i].verdict, cases[i].verdict);
    EXPECT_EQ(results[i].decidedBy, cases[i].decidedBy);
    const test::CsvRow& record = records.at(MacHyphenText(targets[i]));
    EXPECT_EQ(record[2], "command line");
    EXPECT_EQ(record[10], VerdictWord(cases[i].verdict));
    EXPECT_EQ(record[11], cases[i].decidedBy);
    // Every target but the silent one said what it ran before.
    EXPECT_EQ(results[i].versionBefore, cases[i].bench == 6 ? "" : OldFirmware) << ToolRunsText(results[i].toolRuns);
    EXPECT_EQ(results[i].versionAfter, cases[i].verdict == Verdict::Ok ? NewFirmware : "");
  }
  // Each target's log is its own (the silent one never gets as far).
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].bench == 6) continue;
    const auto lines = events.Lines(i);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Start to upgrade " + MacHyphenText(targets[i])), lines.end())
        << i;
  }
  EXPECT_TRUE(NoCopiesLeft());
  EXPECT_FALSE(fs::exists(demo.path() / "Kernel" / "verinfo.txt"));  // results stayed in the copies
}

TEST_F(FleetEndToEndTest, ANewFolderGetsItsStoredParameterFileOnceBeforeTheWorkersStart) {
  // The demo's Tool folder holds only the plain file, as a new folder does.
  ASSERT_FALSE(fs::exists(demo.path() / "Tool" / "prm_Quillex5.dat"));
  FleetRun run(Settings(3), {Bench(0), Bench(1), Bench(2)}, events.Handler());
  ASSERT_EQ(run.Start(), std::nullopt);
  run.Wait();
  ASSERT_TRUE(events.WaitUntil(RunEnded));
  std::vector<FleetEvent> boxes;
  for (const FleetEvent& event : events.All()) {
    if (event.kind == FleetEvent::Kind::RunBox) boxes.push_back(event);
    // No worker met a folder without the stored file.
    if (event.kind == FleetEvent::Kind::Box) {
      EXPECT_NE(event.caption, "Information") << event.text;
    }
  }
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Information");
  EXPECT_EQ(boxes[0].text, "Can't find " + PathText(demo.path() / "Tool" / "prm_Quillex5.dat") + "\nTry to create it.");
  // As after a single Download: the stored file stays, the plain one is gone.
  EXPECT_TRUE(fs::exists(demo.path() / "Tool" / "prm_Quillex5.dat"));
  EXPECT_FALSE(fs::exists(demo.path() / "Tool" / "prm_Quillex5.inf"));
  for (const FleetTargetResult& row : run.Results()) EXPECT_EQ(row.verdict, Verdict::Ok) << row.decidedBy;

  // The next run finds it made and says nothing of it.
  Events again;
  FleetRun next(Settings(2), {Bench(3)}, again.Handler());
  ASSERT_EQ(next.Start(), std::nullopt);
  next.Wait();
  for (const FleetEvent& event : again.All()) EXPECT_NE(event.kind, FleetEvent::Kind::RunBox) << event.text;
  EXPECT_EQ(next.Results()[0].verdict, Verdict::Ok);
}

// A plain parameter file that cannot be read refuses the run and is left where it is, as
// a single Download leaves it: it may be the only copy of the release's parameters. (A
// folder in its place stands for any unreadable file; this test may run as root.)
TEST_F(FleetEndToEndTest, APlainParameterFileThatCannotBeReadRefusesTheRunAndStays) {
  const fs::path plain = demo.path() / "Tool" / "prm_Quillex5.inf";
  fs::remove(plain);
  fs::create_directory(plain);
  FleetRun run(Settings(2), {Bench(0), Bench(1)}, events.Handler());
  EXPECT_EQ(run.Start(), "Can't open " + PathText(plain));
  // Why, as a single Download's box gives it ("not a regular file: a folder"; Windows
  // says "Access denied").
  EXPECT_TRUE(run.StartReason().starts_with(PathText(plain) + ": ")) << run.StartReason();
  EXPECT_TRUE(fs::is_directory(plain));
  EXPECT_FALSE(fs::exists(demo.path() / "Tool" / "prm_Quillex5.dat"));
  EXPECT_TRUE(NoCopiesLeft());
}

// A target given twice would be flashed by two workers at once: whoever hands the run its
// list, the run refuses it before it locks, copies or runs anything.
TEST_F(FleetEndToEndTest, ATargetGivenTwiceRefusesTheRunBeforeAnythingRuns) {
  FleetRun run(Settings(3), {Bench(0), Bench(1), Bench(0)}, events.Handler());
  EXPECT_EQ(run.Start(), MacHyphenText(Bench(0)) + " is listed twice: a target is upgraded by one worker, once a run.");
  EXPECT_FALSE(fs::exists(demo.path() / "Tool" / "prm_Quillex5.dat"));
  EXPECT_TRUE(NoCopiesLeft());
  EXPECT_FALSE(fs::exists(demo.path() / "Reports" / "jobs.csv"));
}

#ifndef _WIN32
// A work copy that cannot be made (here a FIFO in Kernel, which is no file to copy; a full
// disk ends the same way) refuses the run with the reason before any tool runs, and
// leaves no copy, no record and no lock behind: the next run starts as on a clean folder.
TEST_F(FleetEndToEndTest, AWorkCopyThatCannotBeMadeRefusesTheRunAndLeavesNothing) {
  const fs::path fifo = demo.path() / "Kernel" / "left.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  FleetRun refused(Settings(2), {Bench(0), Bench(1)}, events.Handler());
  const auto problem = refused.Start();
  ASSERT_TRUE(problem.has_value());
  EXPECT_TRUE(problem->starts_with("Can't copy " + PathText(fifo) + ": ")) << *problem;
  EXPECT_TRUE(NoCopiesLeft());
  EXPECT_FALSE(fs::exists(demo.path() / "Reports" / "jobs.csv"));

  fs::remove(fifo);
  FleetRun next(Settings(2), {Bench(0), Bench(1)}, events.Handler());
  ASSERT_EQ(next.Start(), std::nullopt);
  next.Wait();
  for (const FleetTargetResult& row : next.Results()) EXPECT_EQ(row.verdict, Verdict::Ok) << row.decidedBy;
  EXPECT_TRUE(NoCopiesLeft());
}
#endif

TEST_F(FleetEndToEndTest, EveryTargetStartsCleanOfThePreviousOnesAnswers) {
  // One worker upgrades both: the second target leaves no version, type or information.
  demo.EditNetwork([](json& network) {
    BenchTarget(network, 1)["faults"] = {
        {"result", {{"version.bat", "missing"}, {"get_device_type.bat", "missing"}, {"get_devinf.bat", "empty"}}}};
  });
  FleetRun run(Settings(1), {Bench(0), Bench(1)}, events.Handler());
  ASSERT_EQ(run.Start(), std::nullopt);
  run.Wait();
  const auto results = run.Results();
  EXPECT_EQ(results[0].versionAfter, NewFirmware);
  // An empty answer would leave the first target's device information in a shared
  // context, and its hardware would pass the check.
  EXPECT_EQ(results[1].verdict, Verdict::Refused);
  EXPECT_EQ(results[1].versionBefore, "");
  EXPECT_EQ(results[1].versionAfter, "");
  EXPECT_EQ(results[1].record.deviceInfo, "");
}

TEST_F(FleetEndToEndTest, HardwareMismatchTakesTheRunsAnswerAndSaysSo) {
  demo.EditNetwork([](json& network) {
    for (int n : {0, 1}) BenchTarget(network, n)["devinf"] = "dev=Quillex5 hw=Phone 4-10 #0.9 pin=4 lines=1";
  });
  for (const bool goOn : {false, true}) {
    SCOPED_TRACE(goOn);
    Events seen;
    FleetSettings settings = Settings(2);
    settings.goOnAfterMismatch = goOn;
    FleetRun run(settings, {Bench(goOn ? 1 : 0)}, seen.Handler());
    ASSERT_EQ(run.Start(), std::nullopt);
    run.Wait();
    EXPECT_EQ(run.Results()[0].verdict, goOn ? Verdict::Ok : Verdict::Refused);
    int questions = 0;
    for (const FleetEvent& event : seen.All()) {
      if (event.kind != FleetEvent::Kind::Question) continue;
      ++questions;
      EXPECT_EQ(event.yes, goOn);
      EXPECT_EQ(event.caption, "Warning: hardware configuration doesn't match");
    }
    EXPECT_EQ(questions, 1);
  }
}

TEST_F(FleetEndToEndTest, WorkCopyLeavesOutResultFilesAndTheFolderLock) {
  for (const char* name : {"verinfo.txt", "get_devinf.tmp", "snr.tmp"}) test::WriteFile(demo.path() / "Kernel" / name, "x");
  std::string heldBy;
  const auto lock = FolderLock::TryTake(demo.path(), heldBy);
  const fs::path copy = demo.path() / "copy";
  ASSERT_EQ(MakeWorkCopy(demo.path(), copy), std::nullopt);
  EXPECT_TRUE(fs::exists(copy / "Kernel" / "program_flash.bat"));
  EXPECT_TRUE(fs::exists(copy / "Kernel" / "network.json"));
  EXPECT_TRUE(fs::exists(copy / "Tool" / "prm_Quillex5.inf"));
  for (const char* name : {"verinfo.txt", "get_devinf.tmp", "snr.tmp", ".quillex.lock"})
    EXPECT_FALSE(fs::exists(copy / "Kernel" / name)) << name;
  EXPECT_EQ(ReadFile(copy / ".work-copy"), PathText(demo.path()) + "\n");
}

TEST(FleetWorkers, AskedCountIsBoundByTargetsAndCap) {
  struct Row {
    int asked;
    std::size_t targets;
    int workers;
  };
  for (const Row& row : {Row{1, 16, 1}, Row{4, 16, 4}, Row{16, 3, 3}, Row{0, 16, 16}, Row{0, 100, FleetWorkerCap},
                         Row{-1, 5, 5}, Row{500, 100, FleetWorkerCap}}) {
    EXPECT_EQ(FleetWorkers(row.asked, row.targets), row.workers) << row.asked << " " << row.targets;
  }
}

}  // namespace
}  // namespace quillex
