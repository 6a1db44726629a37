// quillex-cli's parallel fleet against the simulated network: prefixed lines that never
// mix, one record per target, the summary as the serial fleet prints it.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "DemoFolder.h"
#include "cli/Cli.h"
#include "core/PathText.h"
#include "fleet/WorkCopy.h"
#include "support/CliRun.h"
#include "support/CsvReader.h"
#include "support/FakeNetworkPort.h"
#include "support/TestSupport.h"

namespace quillex::cli {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::DemoFolder;

// Compared to the byte, double space before the 9 included: it closes the "Upgrade complete" text
// and fills the summary's version column.
const std::string New = "TQ5481 1.7.5 Jan  9 2007 11:58:56";
// Tests name targets by their index here, and the summary has to keep this order. For the faults
// the tests set, indexes 1 and 2 agree with `targets` in network.json, so a fault put on
// `targets[1]` shows up under `Macs[1]`.
const std::vector<std::string> Macs = {"02-A7-3C-00-00-00", "02-A7-3C-00-00-01", "02-A7-3C-00-00-02",
                                       "02-A7-3C-00-01-00"};

// googletest builds this anew for each test, so edits to the folder don't reach the next one. Runs
// within one test do share the folder: jobs.csv grows and the targets stay upgraded unless the
// test puts them back.
class CliFleetTest : public ::testing::Test {
 protected:
  // One device is added, so `--interface eth0` and `--interface 1` choose the same one.
  CliFleetTest() {
    network.AddDevice("eth0", "Bench adapter");
    network.SetAdapter("eth0", false, "192.0.2.2");
    std::string list;
    for (const std::string& mac : Macs) list += mac + "\n";
    test::WriteFile(demo.path() / "list.txt", list);
    // B1's flash fails.
    demo.EditNetwork([](json& net) { net["targets"][1]["faults"] = {{"exit", {{"program_flash.bat", -105}}}}; });
  }

  // `out` and `err` hold the latest run alone, so read what a test needs from them before it calls
  // Run again.
  int Run(std::vector<std::string> args) { return test::RunCliIn(demo.path(), std::move(args), network, out, err); }

  // Target MAC -> verdict, decided by.
  std::map<std::string, std::pair<std::string, std::string>> Records() const {
    std::map<std::string, std::pair<std::string, std::string>> byMac;
    const auto csv = test::ReadCsv(test::ReadFile(demo.path() / "Reports" / "jobs.csv"));
    // Row 0 is the heading line.
    for (std::size_t i = 1; i < csv.size(); ++i) {
      EXPECT_EQ(csv[i][2], "command line");
      EXPECT_EQ(csv[i][4], "Bench adapter");
      byMac[csv[i][6]] = {csv[i][10], csv[i][11]};
    }
    // A second row for a MAC overwrites the first in the map, so the sizes tell: four rows with
    // one MAC repeated give three keys against four. A file without even a heading fails here too,
    // as 0 - 1 wraps to a huge number.
    EXPECT_EQ(byMac.size(), csv.size() - 1) << "a target has two records";
    return byMac;
  }

  DemoFolder demo;
  test::FakeNetworkPort network;
  std::string out;
  std::string err;
};

TEST_F(CliFleetTest, ParallelLinesCarryTheirTargetAndTheSummaryKeepsTheListsOrder) {
  // One failed target is enough for the failed status, though the other three go through.
  EXPECT_EQ(Run({"download", "--interface", "eth0", "--macs", PathText(demo.path() / "list.txt"), "--parallel", "4"}),
            ExitFailed)
      << err;

  const std::string done = "Upgrade complete. Current Version is " + New;
  EXPECT_EQ(Records(), (std::map<std::string, std::pair<std::string, std::string>>{
                           {Macs[0], {"ok", done}},
                           {Macs[1], {"failed", "Err: flash programming failed."}},
                           {Macs[2], {"ok", done}},
                           {Macs[3], {"ok", done}},
                       }));
  // The last match is the summary's heading. Its newline is left out of both halves: the log ends
  // before it and the table starts one past it.
  const std::size_t summary = out.rfind("\nTarget ");
  ASSERT_NE(summary, std::string::npos) << out;
  // Every line before the summary is one target's, whole.
  std::istringstream lines(out.substr(0, summary));
  for (std::string line; std::getline(lines, line);) {
    // The whole MAC and two spaces must open the line, so a line torn by another worker's output
    // leaves a piece that fails here.
    const bool owned = std::any_of(Macs.begin(), Macs.end(), [&](const std::string& mac) {
      return line.starts_with(mac + "  ");
    });
    EXPECT_TRUE(owned) << line;
  }
  // One search over both lines: they must stand next to each other, and another target's line
  // between them would fail it.
  EXPECT_NE(out.find(Macs[1] + "  Err: flash programming failed.\n" + Macs[1] + "  Err: upgrade fail.\n"),
            std::string::npos)
      << out;
  EXPECT_NE(err.find(Macs[1] + "  Fail: Upgrade Fail\n"), std::string::npos) << err;
  EXPECT_NE(err.find(Macs[3] + "  Programming 100%\n"), std::string::npos) << err;

  std::istringstream table(out.substr(summary + 1));
  std::vector<std::string> rows;
  for (std::string row; std::getline(table, row);) rows.push_back(row);
  // A heading and four targets. Anything printed on standard output after the summary would raise
  // the count.
  ASSERT_EQ(rows.size(), 5u) << out;
  for (std::size_t i = 0; i < Macs.size(); ++i) EXPECT_TRUE(rows[i + 1].starts_with(Macs[i])) << rows[i + 1];
  EXPECT_NE(rows[2].find("failed"), std::string::npos);
  // The folder for the workers' copies must be gone after the run, even though one target failed.
  EXPECT_FALSE(fs::exists(FleetCopiesFolder(demo.path())));
}

TEST_F(CliFleetTest, JsonRecordsNameTheirTargetWithOneWorkerPerTarget) {
  // `--parallel` comes last with no number, which asks for a worker per target.
  EXPECT_EQ(Run({"--json", "download", "--interface", "1", "--macs", PathText(demo.path() / "list.txt"), "--parallel"}),
            ExitFailed)
      << err;
  // A set, because the targets may finish in any order.
  std::set<std::string> results;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // Throws on a line that isn't whole JSON, so two records mixed on one line fail the test here.
    const json record = json::parse(line);
    EXPECT_EQ(record["command"], "download");
    if (record["type"] == "log") {
      EXPECT_TRUE(record.contains("target")) << line;
    }
    if (record["type"] == "result")
      results.insert(record["target"].get<std::string>() + " " + record["verdict"].get<std::string>());
  }
  EXPECT_EQ(results, (std::set<std::string>{Macs[0] + " ok", Macs[1] + " failed", Macs[2] + " ok", Macs[3] + " ok"}));
}

// What one run printed about each target, in order, and its summary: the records a script
// reads. Seconds, which differ from run to run, are kept as their JSON type only.
struct Printed {
  std::map<std::string, std::vector<json>> byTarget;
  json summary;
  std::vector<json> untargeted;
};

// Sorts one run's records by target, which drops how the targets' lines interleave but keeps each
// target's own order. That is what lets a parallel run be compared with a serial one.
Printed ReadPrinted(const std::string& out) {
  Printed printed;
  for (json record : test::JsonLines(out)) {
    // 2 and 2.5 both become "number", while a quoted "2.5" becomes "string", so a change of type
    // still shows in the comparison.
    if (record.contains("seconds")) record["seconds"] = record["seconds"].type_name();
    if (record["type"] == "summary") {
      // A row without seconds gets the field here as "null", so a missing value differs from a
      // number instead of passing unseen.
      for (json& row : record["targets"]) row["seconds"] = row["seconds"].type_name();
      printed.summary = record;
    } else if (record.contains("target")) {
      printed.byTarget[record["target"]].push_back(record);
    } else {
      printed.untargeted.push_back(record);
    }
  }
  return printed;
}

TEST_F(CliFleetTest, SerialAndParallelFleetsPrintTheSameFieldsWithTheSameTypes) {
  // On the bench: a failing flash (B1), a silent target, and two that go through.
  demo.EditNetwork([](json& net) { net["targets"][2]["faults"] = {{"no_answer", true}}; });
  // Saved after the silent target's fault is set, so putting it back keeps both faults and undoes
  // just the upgrades of the first run.
  const std::string benchNetwork = test::ReadFile(demo.path() / "Kernel" / "network.json");
  const std::vector<std::string> args = {"--json", "download", "--interface", "eth0", "--macs",
                                         PathText(demo.path() / "list.txt")};

  EXPECT_EQ(Run(args), ExitFailed) << err;
  const Printed serial = ReadPrinted(out);
  test::WriteFile(demo.path() / "Kernel" / "network.json", benchNetwork);  // the targets as they were
  std::vector<std::string> parallelArgs = args;
  parallelArgs.insert(parallelArgs.end(), {"--parallel", "3"});
  EXPECT_EQ(Run(parallelArgs), ExitFailed) << err;
  const Printed parallel = ReadPrinted(out);

  ASSERT_EQ(parallel.byTarget.size(), Macs.size());
  for (const std::string& mac : Macs) {
    SCOPED_TRACE(mac);
    // A copy, since the serial run's own extra record has to be taken out before comparing.
    std::vector<json> expected = serial.byTarget.at(mac);
    // The stored parameter file is made once before a parallel run's targets, not in the
    // first target's Download.
    std::erase_if(expected, [](const json& record) { return record.value("caption", "") == "Information"; });
    EXPECT_EQ(parallel.byTarget.at(mac), expected);
  }
  EXPECT_EQ(parallel.summary, serial.summary);
  // The comparison above would also hold if both runs lacked the seconds; this makes sure they are
  // numbers.
  EXPECT_EQ(parallel.summary["targets"][0]["seconds"], "number");
  // Every record of both runs says the folder's targets are simulated.
  for (const auto& [mac, records] : parallel.byTarget) {
    for (const json& record : records) EXPECT_EQ(record.value("demo", false), true) << record.dump();
  }
  const json silent = parallel.byTarget.at(Macs[2]).back();
  EXPECT_EQ(silent["decided_by"], "HW doesn't match, upgrade failed. get_devinf.bat ended with 1 but left no get_devinf.tmp.");
  // The tools' own lines on standard error carry their target, with --json too.
  EXPECT_NE(err.find(Macs[3] + "  Programming 100%\n"), std::string::npos) << err;
}

TEST_F(CliFleetTest, TextOutputsOfBothFleetsSayNotReadAndGiveTheSilentTargetsReason) {
  demo.EditNetwork([](json& net) { net["targets"][2]["faults"] = {{"no_answer", true}}; });
  const std::string benchNetwork = test::ReadFile(demo.path() / "Kernel" / "network.json");
  for (const bool parallel : {false, true}) {
    SCOPED_TRACE(parallel);
    // Without this the second pass would start from targets the first had already upgraded.
    test::WriteFile(demo.path() / "Kernel" / "network.json", benchNetwork);
    std::vector<std::string> args = {"download", "--interface", "eth0", "--macs", PathText(demo.path() / "list.txt")};
    if (parallel) args.insert(args.end(), {"--parallel", "2"});
    EXPECT_EQ(Run(args), ExitFailed);
    EXPECT_NE(err.find("  reason: get_devinf.bat ended with 1 but left no get_devinf.tmp.\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("answered No"), std::string::npos) << err;
    EXPECT_NE(out.find("\n" + Macs[0] + "  (not read)      " + New + "  ok  "), std::string::npos) << out;
  }
}

// Covers both routes a tool's text can take: printed by the tool itself, and read back as the
// target's version.
TEST_F(CliFleetTest, EscapeSequencesInAToolsOutputNeverReachTheTerminal) {
  // The flash tool prints the firmware line it writes, and the target then reports it.
  std::string parameters = test::ReadFile(demo.path() / "Tool" / "prm_Quillex5.inf");
  const std::string firmware = "firmware=TQ5481 1.7.5";
  ASSERT_NE(parameters.find(firmware), std::string::npos) << parameters;
  // The sequences set a terminal's title and clear its screen. The check before this line matters,
  // as `replace` throws when the text isn't found.
  parameters.replace(parameters.find(firmware), firmware.size(), "firmware=TQ5481\x1b]0;pwned\x07\x1b[2J 1.7.5");
  test::WriteFile(demo.path() / "Tool" / "prm_Quillex5.inf", parameters);
  test::WriteFile(demo.path() / "list.txt", Macs[0] + "\n" + Macs[2] + "\n");

  // The exit status is left unchecked; only what was printed counts here.
  Run({"download", "--interface", "1", "--macs", PathText(demo.path() / "list.txt"), "--parallel", "2", "--yes"});
  EXPECT_EQ((out + err).find('\x1b'), std::string::npos) << err;
  // Each control byte comes out as four plain characters, 0x1B as `\x1B`, so the text can still be
  // read.
  EXPECT_NE(err.find(Macs[2] + "  Verified. " + Macs[2] + " now runs TQ5481\\x1B]0;pwned\\x07\\x1B[2J 1.7.5"),
            std::string::npos)
      << err;
}

TEST_F(CliFleetTest, AToolThatNeverEndsALineIsPassedOnInBoundedLinesWithItsTarget) {
  const fs::path tool = demo.path() / "Kernel" / "version.bat";
  // Removed first so that the write makes a new file; were version.bat a link, writing would
  // change the file it points to.
  fs::remove(tool);
  test::WriteFile(tool, "#!/bin/sh\nhead -c 50000 /dev/zero | tr '\\0' x\nexit 1\n");
  // A newly written file isn't executable, and the tool has to be started as a program.
  fs::permissions(tool, fs::perms::owner_all);
  test::WriteFile(demo.path() / "list.txt", Macs[0] + "\n" + Macs[2] + "\n");
  // `--read-version-first` adds the run of the tool before the flash, which the total at the end
  // counts on.
  Run({"download", "--interface", "1", "--macs", PathText(demo.path() / "list.txt"), "--parallel", "2",
       "--read-version-first", "--no-input"});
  std::size_t xs = 0;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("xxxx") == std::string::npos) continue;
    EXPECT_TRUE(line.starts_with(Macs[0] + "  ") || line.starts_with(Macs[2] + "  ")) << line.substr(0, 40);
    // The 64 leaves room for the prefix, a MAC of 17 characters and two spaces. Cut at 4096, a
    // run's 50000 would come as twelve full lines and one of 848.
    EXPECT_LE(line.size(), 4096u + 64u);
    // The MAC prefix holds no x, so the count is the tool's output alone.
    xs += static_cast<std::size_t>(std::count(line.begin(), line.end(), 'x'));
  }
  // Nothing lost on the way: each target ran the tool twice (before and after its flash).
  EXPECT_EQ(xs, 4u * 50000u);
}

TEST_F(CliFleetTest, RetryTriesAFailedTargetAgainInBothFleetsEachTryRecorded) {
  for (const char* workers : {"1", "3"}) {
    SCOPED_TRACE(workers);
    // Each pass counts the rows of jobs.csv from nothing. The targets aren't put back, as one
    // already upgraded still goes through at its first try.
    fs::remove_all(demo.path() / "Reports");
    EXPECT_EQ(Run({"--json", "download", "--interface", "eth0", "--macs", PathText(demo.path() / "list.txt"),
                   "--retry", "2", "--parallel", workers}),
              ExitFailed)
        << err;
    std::map<std::string, int> tries;
    for (const json& record : test::JsonLines(out)) {
      if (record["type"] == "result") ++tries[record["target"].get<std::string>()];
    }
    // B1's flash fails every time: three tries; the others went through at the first.
    EXPECT_EQ(tries, (std::map<std::string, int>{{Macs[0], 1}, {Macs[1], 3}, {Macs[2], 1}, {Macs[3], 1}}));
    // The heading, then a row for each try: 1 + 3 + 1 + 1.
    EXPECT_EQ(test::ReadCsv(test::ReadFile(demo.path() / "Reports" / "jobs.csv")).size(), 1u + 6u);
  }
}

TEST_F(CliFleetTest, ABadWorkerCountIsAUsageError) {
  for (const char* bad : {"many", "-2"}) {
    // The number after `--parallel` may be left out, so a word there that is no count must be
    // refused, not passed over.
    EXPECT_EQ(Run({"download", "--interface", "1", "--mac", Macs[0], "--parallel", bad}), ExitUsage) << bad;
    EXPECT_NE(err.find("--parallel"), std::string::npos) << err;
  }
}

// A target listed twice would be flashed by two workers at once: the list is refused
// before any tool runs, in both fleets, naming where the target stands twice.
TEST_F(CliFleetTest, ATargetListedTwiceIsAUsageErrorBeforeAnyToolRuns) {
  test::WriteFile(demo.path() / "twice.txt", Macs[0] + "\n" + Macs[1] + "\n02:a7:3c:00:00:00\n");
  const struct {
    std::vector<std::string> targets;
    std::string said;
  } cases[] = {
      {{"--macs", PathText(demo.path() / "twice.txt")}, "twice.txt line 3: '02:a7:3c:00:00:00' is listed already on line 1"},
      {{"--mac", Macs[1], "--mac", Macs[0], "--mac", Macs[1]}, "--mac: '" + Macs[1] + "' is given twice"},
  };
  for (const auto& c : cases) {
    for (const char* workers : {"1", "4"}) {
      std::vector<std::string> args{"download", "--interface", "1", "--parallel", workers};
      args.insert(args.end(), c.targets.begin(), c.targets.end());
      err.clear();
      EXPECT_EQ(Run(args), ExitUsage) << c.said << " with " << workers;
      EXPECT_NE(err.find(c.said), std::string::npos) << err;
      EXPECT_FALSE(fs::exists(demo.path() / "Reports" / "jobs.csv")) << "a tool ran";
      EXPECT_FALSE(fs::exists(demo.path() / "Reports" / ".fleet")) << "a work copy was made";
    }
  }
}


// The sixteen targets of the bench, three of them in trouble: 02-A7-3C-00-01-00 does not
// answer, -01 has other hardware, -02's flash fails. The rest are `others`.
class CliBenchTest : public CliFleetTest {
 protected:
  CliBenchTest() {
    std::string list;
    for (int n = 0; n < 16; ++n) {
      char mac[32];
      std::snprintf(mac, sizeof mac, "02-A7-3C-00-01-%02X", n);
      bench.push_back(mac);
      list += bench.back() + "\n";
    }
    test::WriteFile(demo.path() / "bench.txt", list);
    demo.EditNetwork([](json& net) {
      net["targets"][3]["faults"] = {{"no_answer", true}};
      net["targets"][4]["devinf"] = "dev=Quillex5 mac=02:A7:3C:00:01:01 hw=Phone 4-10 #0.9 pin=4 lines=1";
      net["targets"][5]["faults"] = {{"exit", {{"program_flash.bat", -105}}}};
    });
    network_ = test::ReadFile(demo.path() / "Kernel" / "network.json");
  }

  // Changes the bench every run starts from.
  void EditBench(const std::function<void(json&)>& edit) {
    test::WriteFile(demo.path() / "Kernel" / "network.json", network_);
    demo.EditNetwork(edit);
    network_ = test::ReadFile(demo.path() / "Kernel" / "network.json");
  }

  // Each run starts from the same bench, with no records yet.
  int RunOnBench(std::vector<std::string> args) {
    test::WriteFile(demo.path() / "Kernel" / "network.json", network_);
    fs::remove_all(demo.path() / "Reports");
    args.insert(args.begin() + (args.front() == "--json" ? 2 : 1),
                {"--interface", "eth0", "--macs", PathText(demo.path() / "bench.txt")});
    return Run(std::move(args));
  }

  // Target MAC -> verdict and deciding text, from jobs.csv.
  std::map<std::string, std::pair<std::string, std::string>> BenchRecords() const { return Records(); }

  std::vector<std::string> bench;
  const std::string silentReason = "get_devinf.bat ended with 1 but left no get_devinf.tmp.";

 private:
  std::string network_;
};

TEST_F(CliBenchTest, SixteenTargetsWithASilentAMismatchedAndAFailingOneReadTheSameInBothFleets) {
  const std::string mismatch = "HW doesn't match, upgrade failed.";
  const std::string done = "Upgrade complete. Current Version is " + New;
  const std::map<std::string, std::pair<std::string, std::string>> expected = [&] {
    std::map<std::string, std::pair<std::string, std::string>> records;
    for (const std::string& mac : bench) records[mac] = {"ok", done};
    records[bench[0]] = {"failed", mismatch + " " + silentReason};
    records[bench[1]] = {"refused", mismatch};
    records[bench[2]] = {"failed", "Err: flash programming failed."};
    return records;
  }();

  // Text: the summary's verdict words, the silent target's reason and no word of an
  // answer it never gave, the records; the same in both fleets.
  for (const char* workers : {"1", "16"}) {
    SCOPED_TRACE(workers);
    EXPECT_EQ(RunOnBench({"download", "--parallel", workers}), ExitFailed) << err;
    EXPECT_EQ(BenchRecords(), expected);
    const std::size_t summary = out.rfind("\nTarget ");
    ASSERT_NE(summary, std::string::npos) << out;
    std::istringstream table(out.substr(summary + 1));
    std::vector<std::string> rows;
    for (std::string row; std::getline(table, row);) rows.push_back(row);
    ASSERT_EQ(rows.size(), 17u) << out;
    for (std::size_t i = 0; i < bench.size(); ++i) {
      const std::string& verdict = expected.at(bench[i]).first;
      EXPECT_TRUE(rows[i + 1].starts_with(bench[i])) << rows[i + 1];
      EXPECT_NE(rows[i + 1].find("  " + verdict + "  "), std::string::npos) << rows[i + 1];
    }
    EXPECT_NE(err.find("  reason: " + silentReason + "\n"), std::string::npos) << err;
    // Only the mismatched target was asked; nothing speaks of an answer the silent one
    // never gave.
    std::size_t answers = 0;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("Answered No") == std::string::npos) continue;
      ++answers;
      if (std::string(workers) != "1") {
        EXPECT_TRUE(line.starts_with(bench[1] + "  ")) << line;
      }
    }
    EXPECT_EQ(answers, 1u) << err;
    EXPECT_EQ(err.find("If you answered"), std::string::npos) << err;
  }

  // JSON: field by field, the serial fleet's records are the parallel one's.
  EXPECT_EQ(RunOnBench({"--json", "download"}), ExitFailed) << err;
  const Printed serial = ReadPrinted(out);
  EXPECT_EQ(RunOnBench({"--json", "download", "--parallel", "16"}), ExitFailed) << err;
  const Printed parallel = ReadPrinted(out);
  ASSERT_EQ(parallel.byTarget.size(), bench.size());
  for (const std::string& mac : bench) {
    SCOPED_TRACE(mac);
    std::vector<json> expectedRecords = serial.byTarget.at(mac);
    // The stored parameter file is made once before a parallel run's targets.
    std::erase_if(expectedRecords, [](const json& record) { return record.value("caption", "") == "Information"; });
    EXPECT_EQ(parallel.byTarget.at(mac), expectedRecords);
    const json& result = parallel.byTarget.at(mac).back();
    EXPECT_EQ(result["verdict"], expected.at(mac).first);
    EXPECT_EQ(result["decided_by"], expected.at(mac).second);
  }
  EXPECT_EQ(parallel.summary, serial.summary);
  const auto boxOf = [&](const std::string& mac) {
    for (const json& record : parallel.byTarget.at(mac)) {
      if (record["type"] == "box") return record;
    }
    return json();
  };
  EXPECT_EQ(boxOf(bench[0])["reason"], silentReason);
  EXPECT_EQ(boxOf(bench[0])["text"], mismatch);  // the box's own words stay
}

#ifndef _WIN32
// Ctrl+C in the middle of a parallel run: the running targets finish, no further one
// starts; every target that ran has its record and its true verdict, the others are
// not run, with none.
TEST_F(CliBenchTest, CtrlCInTheMiddleFinishesTheRunningTargetsAndStartsNoMore) {
  // The good flashes take long enough for the press to come while they run.
  EditBench([](json& net) {
    for (int n = 3; n < 16; ++n) net["targets"][3 + n]["faults"] = {{"delay", {{"program_flash.bat", 2}}}};
  });
  // A press before the run's own handler is in place is taken here, and the test fails.
  struct sigaction quiet {};
  quiet.sa_handler = [](int) {};
  struct sigaction previous {};
  ::sigaction(SIGINT, &quiet, &previous);
  std::atomic<bool> finished = false;
  std::thread presser([&] {
    // Once the three in trouble have their records, the press.
    const fs::path jobs = demo.path() / "Reports" / "jobs.csv";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    const auto records = [&] {
      return fs::exists(jobs) ? test::ReadCsv(test::ReadFile(jobs)).size() - 1 : std::size_t{0};
    };
    while (!finished && records() < 3 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!finished) std::raise(SIGINT);
  });
  const int status = RunOnBench({"--json", "download", "--parallel", "4"});
  finished = true;
  presser.join();
  ::sigaction(SIGINT, &previous, nullptr);

  EXPECT_EQ(status, ExitFailed);
  EXPECT_NE(err.find("Ctrl+C: the running targets finish, no further target starts."), std::string::npos) << err;
  const auto records = BenchRecords();
  const Printed printed = ReadPrinted(out);
  std::size_t notRun = 0;
  for (std::size_t i = 0; i < bench.size(); ++i) {
    SCOPED_TRACE(bench[i]);
    const json& row = printed.summary["targets"][i];
    const std::string verdict = row["verdict"];
    if (verdict == "not run") {
      ++notRun;
      EXPECT_EQ(records.count(bench[i]), 0u);
      continue;
    }
    ASSERT_EQ(records.count(bench[i]), 1u);
    EXPECT_EQ(records.at(bench[i]).first, verdict);
    // Nothing that ran was stopped: the press only kept the rest from starting.
    EXPECT_EQ(verdict, i == 0 || i == 2 ? "failed" : i == 1 ? "refused" : "ok");
  }
  EXPECT_GT(notRun, 0u);
  EXPECT_EQ(records.size() + notRun, bench.size());
  EXPECT_FALSE(fs::exists(FleetCopiesFolder(demo.path())));
}
#endif

}  // namespace
}  // namespace quillex::cli
