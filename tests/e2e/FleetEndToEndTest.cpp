// Parallel fleet Downloads against the simulated tool set: work copies, the scheduler,
// records, Stop and clean-up, with real tools and real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "DemoFolder.h"
#include "core/PathText.h"
#include "fleet/FleetRun.h"
#include "fleet/WorkCopy.h"
#include "jobs/FolderLock.h"
#include "support/CsvReader.h"
#include "support/TestSupport.h"
#include "upgrade/Download.h"

namespace quillex {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::DemoFolder;
using test::ReadFile;

const std::string NewFirmware = "TQ5481 1.7.5 Jan  9 2007 11:58:56";
const std::string OldFirmware = "1.7.1 Mar 30 2006 06:31:26";

// Bench target n of the demo network: 02-A7-3C-00-01-0n.
Mac Bench(int n) { return Mac{{0x02, 0xA7, 0x3C, 0x00, 0x01, static_cast<std::uint8_t>(n)}}; }

json& BenchTarget(json& network, int n) { return network["targets"][3 + n]; }

// Collects a run's events; a test waits for the ones it needs.
class Events {
 public:
  FleetRun::EventHandler Handler() {
    return [this](const FleetEvent& event) {
      const std::lock_guard lock(mutex_);
      events_.push_back(event);
      changed_.notify_all();
    };
  }
  // Waits (with a generous safety net) until `done` holds for the events so far.
  bool WaitUntil(const std::function<bool(const std::vector<FleetEvent>&)>& done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::minutes(2), [&] { return done(events_); });
  }
  std::vector<FleetEvent> All() {
    const std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::string> Lines(std::size_t target) {
    std::vector<std::string> lines;
    for (const FleetEvent& event : All()) {
      if (event.target == target && event.kind == FleetEvent::Kind::Line) lines.push_back(event.text);
    }
    return lines;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<FleetEvent> events_;
};

bool RunEnded(const std::vector<FleetEvent>& events) {
  return !events.empty() && events.back().kind == FleetEvent::Kind::RunEnded;
}

class FleetEndToEndTest : public ::testing::Test {
 protected:
  FleetSettings Settings(int workers) const {
    FleetSettings settings;
    settings.appDir = demo.path();
    settings.currentIp = "192.0.2.2";
    settings.interfaceName = "eth-test";
    settings.frontEnd = FrontEnd::CommandLine;
    settings.workers = workers;
    settings.queryVersionFirst = true;  // the rows' version before (--read-version-first)
    return settings;
  }
  // The job records in the main folder, by target MAC.
  std::map<std::string, test::CsvRow> Records() const {
    std::map<std::string, test::CsvRow> byMac;
    const fs::path file = demo.path() / "Reports" / "jobs.csv";
    if (!fs::exists(file)) return byMac;
    const auto rows = test::ReadCsv(ReadFile(file));
    for (std::size_t i = 1; i < rows.size(); ++i) {
      EXPECT_EQ(byMac.count(rows[i][6]), 0u) << "two records for " << rows[i][6];
      byMac[rows[i][6]] = rows[i];
    }
    return byMac;
  }
  bool NoCopiesLeft() const { return !fs::exists(FleetCopiesFolder(demo.path())); }

  DemoFolder demo;
  Events events;
};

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
    EXPECT_EQ(results[i].versionBefore, cases[i].bench == 6 ? "" : OldFirmware);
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

TEST_F(FleetEndToEndTest, StopEndsTheRunningFlashesStartsNoOtherAndRemovesTheCopies) {
  // Every flash waits long enough to be caught running.
  demo.EditNetwork([](json& network) {
    for (int n = 0; n < 16; ++n) BenchTarget(network, n)["faults"] = {{"delay", {{"program_flash.bat", 120}}}};
  });
  std::vector<Mac> targets;
  for (int n = 0; n < 16; ++n) targets.push_back(Bench(n));
  FleetRun run(Settings(4), targets, events.Handler());
  ASSERT_EQ(run.Start(), std::nullopt);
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
  const auto records = Records();
  int stopped = 0;
  for (const FleetTargetResult& row : results) {
    if (row.state == FleetState::NotRun) continue;
    ++stopped;
    EXPECT_EQ(row.state, FleetState::Done);
    EXPECT_EQ(row.verdict, Verdict::Stopped);
    EXPECT_TRUE(row.decidedBy.starts_with("program_flash.bat stopped by you after ")) << row.decidedBy;
    ASSERT_FALSE(row.toolRuns.empty());
    EXPECT_TRUE(row.toolRuns.back().stopped);
    EXPECT_EQ(row.details.find("If you answered"), std::string::npos);
    const test::CsvRow& record = records.at(MacHyphenText(row.mac));
    EXPECT_EQ(record[10], "stopped");
    EXPECT_EQ(record[11], row.decidedBy);
  }
  EXPECT_EQ(stopped, 4);
  EXPECT_EQ(records.size(), 4u);
  EXPECT_TRUE(NoCopiesLeft());
}

TEST_F(FleetEndToEndTest, StopStartingLetsTheRunningTargetsFinishAndStartsNoMore) {
  // Flashes long enough for the call to come while they run; it decides nothing by time.
  demo.EditNetwork([](json& network) {
    for (int n = 0; n < 6; ++n) BenchTarget(network, n)["faults"] = {{"delay", {{"program_flash.bat", 3}}}};
  });
  std::vector<Mac> targets;
  for (int n = 0; n < 6; ++n) targets.push_back(Bench(n));
  FleetRun run(Settings(2), targets, events.Handler());
  ASSERT_EQ(run.Start(), std::nullopt);
  ASSERT_TRUE(events.WaitUntil([](const std::vector<FleetEvent>& all) {
    return std::count_if(all.begin(), all.end(), [](const FleetEvent& event) {
             return event.kind == FleetEvent::Kind::Tool && event.text == "program_flash.bat";
           }) == 2;
  }));
  run.StopStarting();
  EXPECT_TRUE(run.StartingStopped());
  EXPECT_FALSE(run.StopRequested());
  run.Wait();
  ASSERT_TRUE(events.WaitUntil(RunEnded));
  const auto results = run.Results();
  for (std::size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(i);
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
  EXPECT_EQ(row.decidedBy, "HW doesn't match, upgrade failed. " + reason);
  EXPECT_EQ(Records().at(MacHyphenText(Bench(0)))[11], row.decidedBy);
  // The box event carries the reason for the front ends; the details hold the log in order.
  bool boxWithReason = false;
  for (const FleetEvent& event : events.All())
    boxWithReason = boxWithReason || (event.kind == FleetEvent::Kind::Box && event.reason == reason);
  EXPECT_TRUE(boxWithReason);
  EXPECT_EQ(row.lines, events.Lines(0));
  EXPECT_FALSE(row.toolRuns.empty());
}

TEST_F(FleetEndToEndTest, AFailedTargetIsTriedAgainUpToTheRetriesEachTryRecorded) {
  demo.EditNetwork([](json& network) {
    BenchTarget(network, 0)["faults"] = {{"exit", {{"program_flash.bat", -105}}}};
    BenchTarget(network, 1)["devinf"] = "dev=Quillex5 hw=Phone 4-10 #0.9 pin=4 lines=1";  // refused: no retry
  });
  FleetSettings settings = Settings(2);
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
  const auto rows = test::ReadCsv(ReadFile(demo.path() / "Reports" / "jobs.csv"));
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                          [](const test::CsvRow& row) { return row[6] == MacHyphenText(Bench(0)); }),
            3);
  EXPECT_EQ(rows.size(), 1u + 3u + 1u + 1u);
}

TEST_F(FleetEndToEndTest, AWorkersToolThatAsksForInputReadsEndOfInputInsteadOfWaiting) {
  // A version tool that waits for Enter: with nobody to answer it must not hang the run.
  const fs::path tool = demo.path() / "Kernel" / "version.bat";
  fs::remove(tool);
  test::WriteFile(tool, "#!/bin/sh\nread answer || { echo 'no answer'; exit 3; }\nexit 0\n");
  fs::permissions(tool, fs::perms::owner_all);
  FleetRun run(Settings(1), {Bench(0)}, events.Handler());
  ASSERT_EQ(run.Start(), std::nullopt);
  run.Wait();
  const auto& runs = run.Results()[0].toolRuns;
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs.front().exitCode, 3);
  EXPECT_EQ(runs.front().output, "no answer\n");
}

TEST_F(FleetEndToEndTest, ToolOutputPastTheRunsBudgetKeepsEachRunsTail) {
  // A version tool that talks far past the budget, then says why it ended.
  const fs::path tool = demo.path() / "Kernel" / "version.bat";
  fs::remove(tool);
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
    EXPECT_LE(talkative.output.size(), ToolOutputTailPastBudget);
    for (const ToolRunRecord& one : row.toolRuns) kept += one.output.size();
  }
  EXPECT_LE(kept, settings.toolOutputBudget + 2 * ToolOutputTailPastBudget);
}

TEST_F(FleetEndToEndTest, ADeadRunsLeftoversGoAndABusyFolderIsRefused) {
  const fs::path leftover = FleetCopiesFolder(demo.path()) / "run-1" / "3" / "Kernel";
  fs::create_directories(leftover);
  test::WriteFile(leftover / "verinfo.txt", "stale\n");

  {
    std::string heldBy;
    const auto other = FolderLock::TryTake(demo.path(), heldBy);
    ASSERT_TRUE(other && other->held());
    FleetRun refused(Settings(2), {Bench(0)}, events.Handler());
    const auto problem = refused.Start();
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find("Another program is running a command in this folder"), std::string::npos);
    EXPECT_TRUE(fs::exists(leftover));  // not ours to remove while another program has the folder
  }

  FleetRun run(Settings(2), {Bench(0)}, events.Handler());
  ASSERT_EQ(run.Start(), std::nullopt);
  EXPECT_FALSE(fs::exists(leftover.parent_path().parent_path()));
  run.Wait();
  EXPECT_TRUE(NoCopiesLeft());
}

// Two work folders gathering one Reports: a run in one never removes the other's live
// copies, only a dead run's.
TEST_F(FleetEndToEndTest, ARunSharingReportsRemovesOnlyDeadRunsNeverALiveOne) {
  DemoFolder other;
  fs::create_directories(demo.path() / "Reports");
  fs::create_directory_symlink(demo.path() / "Reports", other.path() / "Reports");
  other.EditNetwork([](json& network) { BenchTarget(network, 0)["faults"] = {{"delay", {{"program_flash.bat", 120}}}}; });
  const fs::path dead = FleetCopiesFolder(demo.path()) / "run-1-1-0" / "1" / "Kernel";
  fs::create_directories(dead);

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
  const fs::path liveCopy = flashing.CopiesFolder();
  ASSERT_TRUE(fs::exists(liveCopy / "1" / "Kernel"));

  FleetRun run(Settings(1), {Bench(1)}, events.Handler());
  ASSERT_EQ(run.Start(), std::nullopt);
  EXPECT_FALSE(fs::exists(dead.parent_path().parent_path()));
  EXPECT_TRUE(fs::exists(liveCopy / "1" / "Kernel" / "program_flash.bat"));
  run.Wait();
  EXPECT_EQ(run.Results()[0].verdict, Verdict::Ok);
  EXPECT_TRUE(fs::exists(liveCopy / "1" / "Kernel"));  // its own end does not take the other's either

  flashing.Stop();
  flashing.Wait();
  EXPECT_EQ(flashing.Results()[0].verdict, Verdict::Stopped);
  EXPECT_FALSE(fs::exists(liveCopy));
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
