// quillex-cli against the simulated network: a fleet Download with a faulty target, the
// records it leaves, the other commands' output, and the program itself run as a
// process on this machine's interfaces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DemoFolder.h"
#include "cli/Cli.h"
#include "core/PathText.h"
#include "jobs/FolderLock.h"
#include "platform/file_lock.h"
#include "support/CliRun.h"
#include "support/CsvReader.h"
#include "support/FakeNetworkPort.h"
#include "support/TestSupport.h"

namespace quillex::cli {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::JsonLines;
using test::TargetNamed;
using test::CsvRow;
using test::DemoFolder;
using test::ReadCsv;
using test::ReadFile;
using test::WriteFile;

const std::string Old = "1.7.1 Mar 30 2006 06:31:26";
const std::string OldB2 = "1.7.1 May 29 2006 05:29:06";
const std::string New = "TQ5481 1.7.5 Jan  9 2007 11:58:56";

class CliEndToEndTest : public ::testing::Test {
 protected:
  CliEndToEndTest() {
    network.AddDevice("eth0", "Bench adapter");
    network.SetAdapter("eth0", false, "192.0.2.2");
    WriteFile(List(), "# the bench\n02-A7-3C-00-00-00\n02:a7:3c:00:00:01   # the faulty one\n\n02-A7-3C-00-00-02\n");
  }

  int Run(std::vector<std::string> args) { return test::RunCliIn(demo.path(), std::move(args), network, out, err); }

  void BreakFlashOf(const std::string& mac) {
    demo.EditNetwork([&](json& net) { TargetNamed(net, mac)["faults"] = {{"exit", {{"program_flash.bat", -105}}}}; });
  }

  // Target, version before, version after, verdict, decided by.
  std::vector<CsvRow> Records() const {
    std::vector<CsvRow> rows;
    const auto csv = ReadCsv(ReadFile(demo.path() / "Reports" / "jobs.csv"));
    for (std::size_t i = 1; i < csv.size(); ++i) {
      EXPECT_EQ(csv[i].size(), 20u);
      EXPECT_EQ(csv[i][2], "command line");
      EXPECT_EQ(csv[i][4], "Bench adapter");
      EXPECT_EQ(csv[i][5], "192.0.2.2");
      rows.push_back({csv[i][6], csv[i][7], csv[i][8], csv[i][10], csv[i][11]});
    }
    return rows;
  }

  fs::path List() const { return demo.path() / "list.txt"; }

  DemoFolder demo;
  test::FakeNetworkPort network;
  std::string out;
  std::string err;
};

TEST_F(CliEndToEndTest, AFleetGoesOnAfterAFailureAndEndsWithASummary) {
  BreakFlashOf("02:A7:3C:00:00:01");
  EXPECT_EQ(Run({"download", "--interface", "eth0", "--macs", PathText(List()), "--read-version-first"}), ExitFailed)
      << err;

  EXPECT_EQ(Records(), (std::vector<CsvRow>{
                           {"02-A7-3C-00-00-00", Old, New, "ok", "Upgrade complete. Current Version is " + New},
                           {"02-A7-3C-00-00-01", New, "", "failed", "Err: flash programming failed."},
                           {"02-A7-3C-00-00-02", OldB2, New, "ok", "Upgrade complete. Current Version is " + New},
                       }));
  // The summary closes standard output.
  const std::size_t summary = out.rfind("\nTarget ");
  ASSERT_NE(summary, std::string::npos) << out;
  std::istringstream table(out.substr(summary + 1));
  std::vector<std::string> rows;
  for (std::string row; std::getline(table, row);) rows.push_back(row);
  ASSERT_EQ(rows.size(), 4u) << out;
  EXPECT_TRUE(rows[0].starts_with("Target             Version before                     Version after")) << rows[0];
  EXPECT_TRUE(rows[1].starts_with("02-A7-3C-00-00-00  " + Old + "         " + New + "  ok ")) << rows[1];
  EXPECT_TRUE(rows[2].starts_with("02-A7-3C-00-00-01  " + New + "  (not read)" + std::string(New.size() - 10, ' ') +
                                  "  failed"))
      << rows[2];
  // The window's lines and boxes, in order, for the faulty target.
  EXPECT_NE(out.find("Start to upgrade 02-A7-3C-00-00-01\n"), std::string::npos);
  EXPECT_NE(out.find("Err: flash programming failed.\nErr: upgrade fail.\n"), std::string::npos);
  std::string boxes;  // standard error without the hint lines that follow errors
  std::istringstream errLines(err);
  for (std::string line; std::getline(errLines, line);)
    if (!line.starts_with("  hint: ")) boxes += line + "\n";
  EXPECT_NE(boxes.find("Success: Upgrade complete. Current Version is " + New + "\nFail: Upgrade Fail\nSuccess: "),
            std::string::npos)
      << err;
}

// By default a Download runs the window's tools and nothing before them: the version
// before is the last one this run read of the target, and none was read here.
TEST_F(CliEndToEndTest, WithoutReadVersionFirstNoVersionIsReadBefore) {
  WriteFile(List(), "02-A7-3C-00-00-00\n02-A7-3C-00-00-02\n");
  EXPECT_EQ(Run({"download", "--interface", "eth0", "--macs", PathText(List())}), ExitOk) << err;

  for (const CsvRow& record : Records()) EXPECT_EQ(record[1], "") << record[0];
  EXPECT_TRUE(out.starts_with("-----------------------------------------------\nStart to upgrade 02-A7-3C-00-00-00\n"))
      << out;
  const std::size_t summary = out.rfind("\nTarget ");
  ASSERT_NE(summary, std::string::npos) << out;
  EXPECT_NE(out.find("\n02-A7-3C-00-00-00  (not read)      " + New + "  ok ", summary), std::string::npos) << out;
}

TEST_F(CliEndToEndTest, StopOnFailureLeavesTheRestUntouched) {
  BreakFlashOf("02:A7:3C:00:00:01");
  EXPECT_EQ(Run({"--json", "download", "--interface", "1", "--macs", PathText(List()), "--stop-on-failure"}),
            ExitFailed);

  const auto records = JsonLines(out);
  std::vector<std::string> verdicts;
  for (const json& record : records) {
    EXPECT_EQ(record["command"], "download");
    if (record["type"] == "result") verdicts.push_back(record["target"].get<std::string>() + " " +
                                                       record["verdict"].get<std::string>());
  }
  EXPECT_EQ(verdicts, (std::vector<std::string>{"02-A7-3C-00-00-00 ok", "02-A7-3C-00-00-01 failed",
                                                "02-A7-3C-00-00-02 not run"}));
  ASSERT_EQ(records.back()["type"], "summary");
  EXPECT_EQ(records.back()["targets"][2]["verdict"], "not run");
  EXPECT_EQ(Records().size(), 2u);  // no record for a target never touched

  // The untouched target still runs its old firmware.
  EXPECT_EQ(Run({"version", "--interface", "1", "--mac", "02-A7-3C-00-00-02"}), ExitOk);
  EXPECT_NE(err.find("Success: Current Version is  1.7.1RC10"), std::string::npos) << err;
}

TEST_F(CliEndToEndTest, AHardwareMismatchIsRefusedUnlessYesIsGiven) {
  demo.EditNetwork([](json& net) {
    TargetNamed(net, "02:A7:3C:00:00:00")["devinf"] = "dev=Quillex5 mac=02:A7:3C:00:00:00 hw=Phone 4-40 #2.1 pin=4";
  });
  EXPECT_EQ(Run({"download", "--interface", "1", "--mac", "02-A7-3C-00-00-00"}), ExitFailed);
  EXPECT_NE(err.find("Warning: hardware configuration doesn't match: Download the new firmware"), std::string::npos);
  EXPECT_NE(err.find("Answered No (give --yes to answer Yes).\nError: HW doesn't match, upgrade failed.\n"),
            std::string::npos)
      << err;

  EXPECT_EQ(Run({"download", "--interface", "1", "--mac", "02-A7-3C-00-00-00", "--yes"}), ExitOk) << err;
  EXPECT_NE(err.find("Answered Yes (--yes was given)."), std::string::npos);
  const auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0][3], "refused");
  EXPECT_EQ(records[0][4], "HW doesn't match, upgrade failed.");
  EXPECT_EQ(records[1][3], "ok");
}

TEST_F(CliEndToEndTest, QueryMacStationsAndDiagnose) {
  EXPECT_EQ(Run({"query-mac", "--interface", "eth0"}), ExitOk) << err;
  EXPECT_EQ(out, "query target's MAC address :\n02:A7:3C:00:00:00\nOk.\n");

  EXPECT_EQ(Run({"--json", "query-mac", "--interface", "eth0"}), ExitOk);
  EXPECT_EQ(JsonLines(out).back()["mac"], "02-A7-3C-00-00-00");

  EXPECT_EQ(Run({"stations", "--interface", "eth0"}), ExitOk) << err;
  EXPECT_EQ(out,
            "A target (local): 02-A7-3C-00-00-00\n"
            "B targets (remote), none chosen; give one as --remote to diagnose:\n"
            "  02:A7:3C:00:00:01\n  02:A7:3C:00:00:02\n  02:A7:3C:00:00:03\n  02:A7:3C:00:00:04\n"
            "  02:A7:3C:00:00:05\n  02:A7:3C:00:00:06\n");

  EXPECT_EQ(Run({"diagnose", "--interface", "eth0", "--mac", "02-A7-3C-00-00-00", "--remote", "02-A7-3C-00-00-01"}),
            ExitOk)
      << err;
  EXPECT_TRUE(out.starts_with("connect to A target(local):\nok\n")) << out;
  EXPECT_TRUE(out.ends_with("SNR: 35.20\nPER: 0\nPE: 16MBd/8bpb/Mask2\n")) << out;
  // Standard error holds only the line that says the targets are simulated.
  EXPECT_EQ(err, "quillex-cli: Demo: the targets are simulated; nothing real is upgraded. (" +
                     PathText(fs::canonical(demo.path())) + ")\n");

  EXPECT_EQ(Run({"--json", "stations", "--interface", "eth0"}), ExitOk);
  EXPECT_EQ(JsonLines(out).back()["candidates"], json({"02:A7:3C:00:00:01", "02:A7:3C:00:00:02", "02:A7:3C:00:00:03",
                                                       "02:A7:3C:00:00:04", "02:A7:3C:00:00:05", "02:A7:3C:00:00:06"}));
  EXPECT_EQ(Run({"--json", "diagnose", "--interface", "1", "--mac", "02-A7-3C-00-00-00", "--remote",
                 "02-A7-3C-00-00-01"}),
            ExitOk);
  const json result = JsonLines(out).back();
  EXPECT_EQ(result["type"], "result");
  EXPECT_EQ(result["snr"], "35.20");
  EXPECT_EQ(result["pe"], "16MBd/8bpb/Mask2");
  EXPECT_EQ(result["demo"], true);

  // A remote target the line does not reach: the window's failure, status 1.
  EXPECT_EQ(Run({"diagnose", "--interface", "eth0", "--mac", "02-A7-3C-00-00-00", "--remote", "02-A7-3C-00-00-09"}),
            ExitFailed);
  EXPECT_NE(err.find("Error: Err: Diagnose fail."), std::string::npos) << err;
}

// A spreadsheet holds jobs.csv (here: its lock): after the few seconds' retry the record is
// kept in the pending file and said on standard error; the next run brings it in first.
TEST_F(CliEndToEndTest, ALockedJobsFileKeepsTheRecordsAndSaysSo) {
  fs::create_directories(demo.path() / "Reports");
  auto held = platform::FileLock::TryTake(demo.path() / "Reports" / "jobs.csv");
  ASSERT_TRUE(held.ok() && held.value());
  EXPECT_EQ(Run({"version", "--interface", "eth0", "--mac", "02-A7-3C-00-00-00"}), ExitOk) << err;
  EXPECT_NE(err.find("Note: The job record of this Get Version is not in "), std::string::npos) << err;
  EXPECT_NE(err.find("kept in " + PathText(demo.path() / "Reports" / "jobs.pending.csv")), std::string::npos) << err;

  held.value().reset();
  EXPECT_EQ(Run({"version", "--interface", "eth0", "--mac", "02-A7-3C-00-00-02"}), ExitOk) << err;
  EXPECT_EQ(err.find("Note:"), std::string::npos) << err;
  const auto csv = ReadCsv(ReadFile(demo.path() / "Reports" / "jobs.csv"));
  ASSERT_EQ(csv.size(), 3u);
  EXPECT_EQ(csv[1][6], "02-A7-3C-00-00-00");
  EXPECT_EQ(csv[2][6], "02-A7-3C-00-00-02");
  EXPECT_FALSE(fs::exists(demo.path() / "Reports" / "jobs.pending.csv"));
}

// The real program, started as a process, on this machine's own interfaces.
class CliProgramTest : public ::testing::Test {
 protected:
  int Run(const std::string& args) {
    const std::string command = "\"" QUILLEX_CLI "\" " + args + " >\"" + PathText(Out()) + "\" 2>\"" +
                                PathText(Err()) + "\"";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path Out() const { return demo.path() / "out.txt"; }
  fs::path Err() const { return demo.path() / "err.txt"; }

  DemoFolder demo;
};

TEST_F(CliProgramTest, UpgradesTheDemoTargetsFromAListOnAReadyInterface) {
  EXPECT_EQ(Run("--json interfaces"), 0);
  std::string ready;
  for (const json& record : JsonLines(ReadFile(Out()))) {
    if (record["ready"] == true) {
      ready = record["name"];
      break;
    }
  }
  if (ready.empty()) GTEST_SKIP() << "no ready interface on this machine: " << ReadFile(Out());

  WriteFile(demo.path() / "list.txt", "02-A7-3C-00-00-00\n02-A7-3C-00-00-02\n");
  EXPECT_EQ(Run("--folder \"" + PathText(demo.path()) + "\" download --interface " + ready + " --macs \"" +
                PathText(demo.path() / "list.txt") + "\""),
            0)
      << ReadFile(Err());
  const std::string out = ReadFile(Out());
  EXPECT_NE(out.find("\n02-A7-3C-00-00-00  (not read)      " + New + "  ok  "), std::string::npos) << out;
  // The tools' own chatter goes to standard error, not between the log lines.
  EXPECT_EQ(out.find("Programming 10%"), std::string::npos);
  EXPECT_NE(ReadFile(Err()).find("Programming 10%"), std::string::npos);
  EXPECT_EQ(ReadCsv(ReadFile(demo.path() / "Reports" / "jobs.csv")).size(), 3u);

  EXPECT_EQ(Run("--folder \"" + PathText(demo.path()) + "\" download --interface " + ready + " --mac 02-A7-3C-00-00"),
            2);
  EXPECT_NE(ReadFile(Err()).find("--mac: '02-A7-3C-00-00' is not a MAC address"), std::string::npos);
}

// Another program runs a command in the folder (here: the test, holding the folder's
// lock): quillex-cli says who, ends with status 1 and runs nothing.
TEST_F(CliProgramTest, ASecondProgramInTheFolderIsToldAndRunsNothing) {
  std::string heldBy;
  auto other = FolderLock::TryTake(demo.path(), heldBy);
  ASSERT_TRUE(other && other->held());
  EXPECT_EQ(Run("--folder \"" + PathText(demo.path()) + "\" version --interface 1 --mac 02-A7-3C-00-00-00"), 1);
  const std::string said = ReadFile(Err());
  EXPECT_NE(said.find("Error: Another program is running a command in this folder (" + platform::ThisProgramName() +
                      ", process " + std::to_string(platform::ThisProcessId()) + ")"),
            std::string::npos)
      << said;
  EXPECT_FALSE(fs::exists(demo.path() / "Reports"));
  EXPECT_FALSE(fs::exists(demo.path() / "Kernel" / "verinfo.txt"));

  // Usage errors still come first, with their own status.
  EXPECT_EQ(Run("--folder \"" + PathText(demo.path()) + "\" version --interface 1 --mac 02-A7"), 2);
}

// A lock file that is no lock (here a link to a file of the user's): nothing runs, the
// error names the lock file and why, status 1; the linked file is untouched.
TEST_F(CliProgramTest, AFolderWhoseLockCannotBeHeldRunsNothing) {
  test::WriteFile(demo.path() / "notes.txt", "mine\n");
  const fs::path lock = FolderLock::FilePath(demo.path());
  fs::remove(lock);
  fs::create_symlink(demo.path() / "notes.txt", lock);
  EXPECT_EQ(Run("--folder \"" + PathText(demo.path()) + "\" version --interface 1 --mac 02-A7-3C-00-00-00"), 1);
  const std::string said = ReadFile(Err());
  EXPECT_NE(said.find("Error: Can't lock " + PathText(lock) + ": it is a symbolic link"), std::string::npos) << said;
  EXPECT_EQ(ReadFile(demo.path() / "notes.txt"), "mine\n");
  EXPECT_FALSE(fs::exists(demo.path() / "Kernel" / "verinfo.txt"));
}

}  // namespace
}  // namespace quillex::cli
