// Fleet runs that do not simply go through, against the simulated tool set: the two
// stops, a silent target, retries, a tool that asks, talkative tools, and runs that share
// Reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "FleetFixture.h"
#include "core/PathText.h"
#include "fleet/FleetDetails.h"
#include "jobs/FolderLock.h"
#include "upgrade/Download.h"

namespace quillex {
namespace {

using namespace fleet_test;

// Sixteen targets on four workers: once four flashes are held in their delay, every worker is busy
// and twelve targets have yet to start. Stop() must then give four stopped rows, leave the twelve
// as NotRun, and clear the copies.
TEST_F(FleetEndToEndTest, StopEndsTheRunningFlashesStartsNoOtherAndRemovesTheCopies) {
  // Every flash waits long enough to be caught running.
  demo.EditNetwork([](json& network) {
    for (int n = 0; n < 16; ++n) BenchTarget(network, n)["faults"] = {{"delay", {{"program_flash.bat", 120}}}};
  });
  std::vector<Mac> targets;
  for (int n = 0; n < 16; ++n) targets.push_back(Bench(n));
  FleetRun run(Settings(4), targets, events.Handler());
  ASSERT_EQ(run.Start(), std::nullopt);
  // Collects target numbers in a set, so a target counts once however many flash events it sends.
  // The condition runs under the recorder's lock, so it must work on the list it is given; calling
  // events.All() in here would lock the same mutex twice.
  ASSERT_TRUE(events.WaitUntil([](const std::vector<FleetEvent>& all) {
    std::set<std::size_t> flashing;
    for (const FleetEvent& event : all) {
      if (event.kind == FleetEvent::Kind::Tool && event.text == "program_flash.bat") flashing.insert(event.target);
    }
    return flashing.size() == 4;
  }));
  run.Stop();
  run.Wait();
  ASSERT_TRUE(events.WaitUntil(RunEnded));

  // Said as a single Download's Stop Tool says it, in the row, its details and its record.
  const auto results = run.Results();
  // Records() also fails the test when one MAC has two rows, so the size of 4 checked below means
  // exactly one record for each stopped target and none for those that never started.
  const auto records = Records();
  int stopped = 0;
  for (const FleetTargetResult& row : results) {
    // Rows that never started are skipped, so the count after the loop is what keeps the test from
    // passing with nothing checked.
    if (row.state == FleetState::NotRun) continue;
    ++stopped;
    EXPECT_EQ(row.state, FleetState::Done);
    EXPECT_EQ(row.verdict, Verdict::Stopped);
    EXPECT_TRUE(row.decidedBy.starts_with("program_flash.bat stopped by you after ")) << row.decidedBy;
    ASSERT_FALSE(row.toolRuns.empty());
    EXPECT_TRUE(row.toolRuns.back().stopped);
    EXPECT_EQ(row.details.find("If you answered"), std::string::npos);
    // at() throws when a stopped target left no record, which fails the test. Column 10 of a
    // record holds the verdict and column 11 what decided it.
    const test::CsvRow& record = records.at(MacHyphenText(row.mac));
    EXPECT_EQ(record[10], "stopped");
    EXPECT_EQ(record[11], row.decidedBy);
  }
  EXPECT_EQ(stopped, 4);
  EXPECT_EQ(records.size(), 4u);
  EXPECT_TRUE(NoCopiesLeft());
}

// Six targets on two workers: the first two are flashing when StopStarting() comes, so they end as
// ok with a record each, and the other four stay NotRun without one.
TEST_F(FleetEndToEndTest, StopStartingLetsTheRunningTargetsFinishAndStartsNoMore) {
  // Flashes long enough for the call to come while they run; it decides nothing by time.
  demo.EditNetwork([](json& network) {
    for (int n = 0; n < 6; ++n) BenchTarget(network, n)["faults"] = {{"delay", {{"program_flash.bat", 3}}}};
  });
  std::vector<Mac> targets;
  for (int n = 0; n < 6; ++n) targets.push_back(Bench(n));
  FleetRun run(Settings(2), targets, events.Handler());
  ASSERT_EQ(run.Start(), std::nullopt);
  // The count has to be seen at exactly 2. The delay gives time for that, as a third target can
  // only begin once one of the first two has finished and freed its worker.
  ASSERT_TRUE(events.WaitUntil([](const std::vector<FleetEvent>& all) {
    return std::count_if(all.begin(), all.end(), [](const FleetEvent& event) {
             return event.kind == FleetEvent::Kind::Tool && event.text == "program_flash.bat";
           }) == 2;
  }));
  run.StopStarting();
  // The two stops are told apart: this one must not also read as a request to end the running
  // tools.
  EXPECT_TRUE(run.StartingStopped());
  EXPECT_FALSE(run.StopRequested());
  run.Wait();
  ASSERT_TRUE(events.WaitUntil(RunEnded));
  const auto results = run.Results();
  for (std::size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(i);
    // Relies on targets being started in list order and on results keeping that order, so rows 0
    // and 1 are the two that were flashing.
    if (i < 2) {
      EXPECT_EQ(results[i].state, FleetState::Done);
      EXPECT_EQ(results[i].verdict, Verdict::Ok) << results[i].decidedBy;
    } else {
      EXPECT_EQ(results[i].state, FleetState::NotRun);
    }
  }
  EXPECT_EQ(Records().size(), 2u);
}

TEST_F(FleetEndToEndTest, ASilentTargetsRowDetailsAndRecordSayItDidNotAnswer) {
  demo.EditNetwork([](json& network) { BenchTarget(network, 0)["faults"] = {{"no_answer", true}}; });
  FleetRun run(Settings(1), {Bench(0)}, events.Handler());
  ASSERT_EQ(run.Start(), std::nullopt);
  run.Wait();
  const FleetTargetResult row = run.Results()[0];
  const std::string reason = "get_devinf.bat ended with 1 but left no get_devinf.tmp.";
  EXPECT_EQ(row.verdict, Verdict::Failed);
  EXPECT_EQ(row.boxText, "HW doesn't match, upgrade failed.");  // the box's own words stay
  EXPECT_EQ(row.reason, reason);
  EXPECT_TRUE(row.details.starts_with("This time: " + reason)) << row.details;
  EXPECT_EQ(row.details.find("answered"), std::string::npos) << row.details;
  // The deciding text is the box's words, a space, then the reason; the record must repeat it
  // unchanged.
  EXPECT_EQ(row.decidedBy, "HW doesn't match, upgrade failed. " + reason);
  EXPECT_EQ(Records().at(MacHyphenText(Bench(0)))[11], row.decidedBy);
  // The box event carries the reason for the front ends; the details hold the log in order.
  bool boxWithReason = false;
  for (const FleetEvent& event : events.All())
    boxWithReason = boxWithReason || (event.kind == FleetEvent::Kind::Box && event.reason == reason);
  EXPECT_TRUE(boxWithReason);
  // Lines(0) picks the Line events of the run's first target in the order they came, so a lost,
  // added or reordered line in the row shows up here.
  EXPECT_EQ(row.lines, events.Lines(0));
  EXPECT_FALSE(row.toolRuns.empty());
}

TEST_F(FleetEndToEndTest, AFailedTargetIsTriedAgainUpToTheRetriesEachTryRecorded) {
  demo.EditNetwork([](json& network) {
    BenchTarget(network, 0)["faults"] = {{"exit", {{"program_flash.bat", -105}}}};
    BenchTarget(network, 1)["devinf"] = "dev=Quillex5 hw=Phone 4-10 #0.9 pin=4 lines=1";  // refused: no retry
  });
  FleetSettings settings = Settings(2);
  // Retries come on top of the first try: 2 retries make at most 1 + 2 = 3 tries, which the target
  // that fails every time uses up.
  settings.retries = 2;
  FleetRun run(settings, {Bench(0), Bench(1), Bench(2)}, events.Handler());
  ASSERT_EQ(run.Start(), std::nullopt);
  run.Wait();
  const auto results = run.Results();
  EXPECT_EQ(results[0].tries, 3);
  EXPECT_EQ(results[0].verdict, Verdict::Failed);
  EXPECT_EQ(results[1].tries, 1);
  EXPECT_EQ(results[1].verdict, Verdict::Refused);
  EXPECT_EQ(results[2].tries, 1);
  EXPECT_EQ(results[2].verdict, Verdict::Ok);
  // Reads the file directly because Records() expects one row per MAC, and here the failing target
  // has three.
  const auto rows = test::ReadCsv(ReadFile(demo.path() / "Reports" / "jobs.csv"));
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                          [](const test::CsvRow& row) { return row[6] == MacHyphenText(Bench(0)); }),
            3);
  // The header, three tries of the failing target, one refusal and one success: 6 rows.
  EXPECT_EQ(rows.size(), 1u + 3u + 1u + 1u);
}

TEST_F(FleetEndToEndTest, AWorkersToolThatAsksForInputReadsEndOfInputInsteadOfWaiting) {
#ifdef _WIN32
  GTEST_SKIP() << "the tool here is a POSIX shell script";
#endif
  // A version tool that waits for Enter: with nobody to answer it must not hang the run.
  const fs::path tool = demo.path() / "Kernel" / "version.bat";
  fs::remove(tool);
  // At end of input read fails, so the script prints its line and exits with 3. A line of input
  // would give exit code 0, and an input left open would hang the script.
  test::WriteFile(tool, "#!/bin/sh\nread answer || { echo 'no answer'; exit 3; }\nexit 0\n");
  // A newly written script normally lacks the execute permission it needs to be started.
  fs::permissions(tool, fs::perms::owner_all);
  FleetRun run(Settings(1), {Bench(0)}, events.Handler());
  ASSERT_EQ(run.Start(), std::nullopt);
  run.Wait();
  const auto& runs = run.Results()[0].toolRuns;
  ASSERT_FALSE(runs.empty());
  // Settings() asks for the version first, so the first tool run is the replaced version.bat.
  EXPECT_EQ(runs.front().exitCode, 3);
  EXPECT_EQ(runs.front().output, "no answer\n");
}

TEST_F(FleetEndToEndTest, ToolOutputPastTheRunsBudgetKeepsEachRunsTail) {
#ifdef _WIN32
  GTEST_SKIP() << "the tool here is a POSIX shell script";
#endif
  // A version tool that talks far past the budget, then says why it ended.
  const fs::path tool = demo.path() / "Kernel" / "version.bat";
  fs::remove(tool);
  // Prints 200000 x characters without a line break, twice the budget set below, then a line break
  // and "the end". Only output that keeps its tail can end with that last line.
  test::WriteFile(tool, "#!/bin/sh\nhead -c 200000 /dev/zero | tr '\\0' x\necho\necho the end\nexit 3\n");
  fs::permissions(tool, fs::perms::owner_all);
  FleetSettings settings = Settings(1);
  settings.toolOutputBudget = 100000;
  FleetRun run(settings, {Bench(0), Bench(1)}, events.Handler());
  ASSERT_EQ(run.Start(), std::nullopt);
  run.Wait();
  std::size_t kept = 0;
  for (const FleetTargetResult& row : run.Results()) {
    ASSERT_FALSE(row.toolRuns.empty());
    const ToolRunRecord& talkative = row.toolRuns.front();
    EXPECT_TRUE(talkative.output.ends_with("\nthe end\n"));
    EXPECT_TRUE(talkative.outputTruncated);
    // Holds for both targets: even the first, which starts with the whole budget unused, keeps no
    // more than a tail of a run that overshoots it.
    EXPECT_LE(talkative.output.size(), ToolOutputTailPastBudget);
    for (const ToolRunRecord& one : row.toolRuns) kept += one.output.size();
  }
  // The budget covers the whole run, not each target. Past it, each of the two talkative runs may
  // still add one tail.
  EXPECT_LE(kept, settings.toolOutputBudget + 2 * ToolOutputTailPastBudget);
}

TEST_F(FleetEndToEndTest, ADeadRunsLeftoversGoAndABusyFolderIsRefused) {
  const fs::path leftover = FleetCopiesFolder(demo.path()) / "run-1" / "3" / "Kernel";
  fs::create_directories(leftover);
  test::WriteFile(leftover / "verinfo.txt", "stale\n");

  {
    std::string heldBy;
    const auto other = FolderLock::TryTake(demo.path(), heldBy);
    // The lock lasts until the end of this block; the second run below can start only because it
    // has been given up by then.
    ASSERT_TRUE(other && other->held());
    FleetRun refused(Settings(2), {Bench(0)}, events.Handler());
    const auto problem = refused.Start();
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find("Another program is running a command in this folder"), std::string::npos);
    EXPECT_TRUE(fs::exists(leftover));  // not ours to remove while another program has the folder
  }

  FleetRun run(Settings(2), {Bench(0)}, events.Handler());
  ASSERT_EQ(run.Start(), std::nullopt);
  // Two parents up from Kernel is run-1, the whole leftover copy folder. It is checked before
  // Wait(), so the clearing has to be done by the time Start() returns.
  EXPECT_FALSE(fs::exists(leftover.parent_path().parent_path()));
  run.Wait();
  EXPECT_TRUE(NoCopiesLeft());
}

// Two work folders gathering one Reports: a run in one never removes the other's live
// copies, only a dead run's.
TEST_F(FleetEndToEndTest, ARunSharingReportsRemovesOnlyDeadRunsNeverALiveOne) {
#ifdef _WIN32
  GTEST_SKIP() << "the shared Reports is a folder link, which Windows gives only to administrators";
#endif
  DemoFolder other;
  fs::create_directories(demo.path() / "Reports");
  // Each demo folder is its own work folder, so both runs can start, but the link makes their
  // copies land side by side in one Reports.
  fs::create_directory_symlink(demo.path() / "Reports", other.path() / "Reports");
  other.EditNetwork([](json& network) { BenchTarget(network, 0)["faults"] = {{"delay", {{"program_flash.bat", 120}}}}; });
  const fs::path dead = FleetCopiesFolder(demo.path()) / "run-1-1-0" / "1" / "Kernel";
  fs::create_directories(dead);

  // A recorder of its own keeps the wait below from being met by the other run's events.
  Events live;
  FleetSettings settings = Settings(1);
  settings.appDir = other.path();
  FleetRun flashing(settings, {Bench(0)}, live.Handler());
  ASSERT_EQ(flashing.Start(), std::nullopt);
  ASSERT_TRUE(live.WaitUntil([](const std::vector<FleetEvent>& all) {
    return std::any_of(all.begin(), all.end(), [](const FleetEvent& event) {
      return event.kind == FleetEvent::Kind::Tool && event.text == "program_flash.bat";
    });
  }));
  // Noted while the flash is held in its delay, so the same path can be checked during the second
  // run, after it, and after its own run has ended.
  const fs::path liveCopy = flashing.CopiesFolder();
  ASSERT_TRUE(fs::exists(liveCopy / "1" / "Kernel"));

  FleetRun run(Settings(1), {Bench(1)}, events.Handler());
  ASSERT_EQ(run.Start(), std::nullopt);
  EXPECT_FALSE(fs::exists(dead.parent_path().parent_path()));
  EXPECT_TRUE(fs::exists(liveCopy / "1" / "Kernel" / "program_flash.bat"));
  run.Wait();
  EXPECT_EQ(run.Results()[0].verdict, Verdict::Ok);
  EXPECT_TRUE(fs::exists(liveCopy / "1" / "Kernel"));  // its own end does not take the other's either

  // Ends the long flash instead of sitting out its delay; only now, at the end of the run that
  // owns them, may the live copies go.
  flashing.Stop();
  flashing.Wait();
  EXPECT_EQ(flashing.Results()[0].verdict, Verdict::Stopped);
  EXPECT_FALSE(fs::exists(liveCopy));
}

// The bench of sixteen with three in trouble (silent, other hardware, a failing flash)
// and "finish the running targets, start no more" once those three have ended: every row
// reads true, in its word, its details and its record.
TEST_F(FleetEndToEndTest, SixteenTargetsWithTroubleAndAStopInTheMiddleReadTrueInRowsDetailsAndRecords) {
  demo.EditNetwork([](json& network) {
    BenchTarget(network, 0)["faults"] = {{"no_answer", true}};
    BenchTarget(network, 1)["devinf"] = "dev=Quillex5 hw=Phone 4-10 #0.9 pin=4 lines=1";
    BenchTarget(network, 2)["faults"] = {{"exit", {{"program_flash.bat", -105}}}};
    // The good flashes last long enough for the stop to come while they run.
    for (int n = 3; n < 16; ++n) BenchTarget(network, n)["faults"] = {{"delay", {{"program_flash.bat", 2}}}};
  });
  std::vector<Mac> targets;
  for (int n = 0; n < 16; ++n) targets.push_back(Bench(n));
  FleetRun* running = nullptr;
  std::set<std::size_t> troubleEnded;
  const FleetRun::EventHandler record = events.Handler();
  FleetRun run(Settings(4), targets, [&](const FleetEvent& event) {
    record(event);
    // Events come one at a time; the stop is asked from the event itself.
    if (event.kind == FleetEvent::Kind::Finished && event.target < 3 && troubleEnded.insert(event.target).second &&
        troubleEnded.size() == 3)
      running->StopStarting();
  });
  running = &run;
  ASSERT_EQ(run.Start(), std::nullopt);
  run.Wait();
  ASSERT_TRUE(events.WaitUntil(RunEnded));

  const std::string silentReason = "get_devinf.bat ended with 1 but left no get_devinf.tmp.";
  const auto records = Records();
  std::size_t notRun = 0;
  for (const FleetTargetResult& row : run.Results()) {
    const std::string mac = MacHyphenText(row.mac);
    SCOPED_TRACE(mac);
    const std::string word = FleetStateWord(row);
    if (row.state == FleetState::NotRun) {
      ++notRun;
      EXPECT_EQ(word, "not run");
      EXPECT_EQ(records.count(mac), 0u);
      EXPECT_TRUE(row.toolRuns.empty());
      continue;
    }
    ASSERT_EQ(records.count(mac), 1u);
    EXPECT_EQ(records.at(mac)[10], word);
    EXPECT_EQ(records.at(mac)[11], row.decidedBy);
    const std::string details = FleetRowDetailsText(row);
    EXPECT_NE(details.find("Verdict: " + word), std::string::npos) << details;
    if (row.mac == Bench(0)) {
      // Silent: nobody was asked anything, so nothing speaks of an answer.
      EXPECT_EQ(details.find("If you answered"), std::string::npos) << details;
      EXPECT_EQ(word, "failed");
      EXPECT_EQ(row.boxText, "HW doesn't match, upgrade failed.");
      EXPECT_TRUE(row.details.starts_with("This time: " + silentReason)) << row.details;
      EXPECT_EQ(row.decidedBy, "HW doesn't match, upgrade failed. " + silentReason);
    } else if (row.mac == Bench(1)) {
      EXPECT_EQ(word, "refused");
      EXPECT_EQ(records.at(mac)[13], "refused");  // Mismatch: the run's answer was No
    } else if (row.mac == Bench(2)) {
      EXPECT_EQ(word, "failed");
      EXPECT_EQ(row.decidedBy, "Err: flash programming failed.");
      EXPECT_NE(details.find("program_flash.bat"), std::string::npos);
    } else {
      // Nothing that ran was stopped: the stop only kept the rest from starting.
      EXPECT_EQ(word, "ok") << row.decidedBy << ToolRunsText(row.toolRuns);
      EXPECT_EQ(row.versionAfter, NewFirmware);
    }
  }
  EXPECT_GT(notRun, 0u);
  EXPECT_EQ(records.size() + notRun, targets.size());
  EXPECT_TRUE(NoCopiesLeft());
}

}  // namespace
}  // namespace quillex
