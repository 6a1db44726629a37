// quillex-cli in-process: its arguments, its MAC lists, the interface list, and a Get
// Version against tiny stand-in tools (batch files on Windows), with its job record.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Explanations.h"
#include "cli/Cli.h"
#include "cli/MacList.h"
#include "core/PathText.h"
#include "support/CliRun.h"
#include "support/CsvReader.h"
#include "support/FakeNetworkPort.h"
#include "support/TestSupport.h"

namespace quillex::cli {
namespace {

using test::ReadCsv;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using test::WriteTool;

// The accepted rows fix what may vary: hyphens or colons, capital or small digits, and blanks or a
// tab around the text. The refused ones hold the rest: one kind of separator throughout, six pairs
// of exactly two hex digits, and no value at all, rather than a partial one, for anything else,
// the empty text included.
TEST(MacListTest, MacTexts) {
  const struct {
    const char* text;
    std::optional<Mac> mac;
  } cases[] = {
      {"02-A7-3C-00-00-01", Mac{{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x01}}},
      {"02:a7:3c:0a:0b:ff", Mac{{0x02, 0xA7, 0x3C, 0x0A, 0x0B, 0xFF}}},
      {"  02-A7-3C-00-00-01\t", Mac{{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x01}}},
      {"02-A7-3C:00-00-01", std::nullopt},   // mixed separators
      {"2-A7-3C-00-00-01", std::nullopt},    // one digit
      {"02-A7-3C-00-00-0G", std::nullopt},
      {"02-A7-3C-00-00", std::nullopt},
      {"02-A7-3C-00-00-01-02", std::nullopt},
      {"02.A7.3C.00.00.01", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseMacText(c.text), c.mac) << c.text;
}

TEST(MacListTest, FilesSkipBlanksAndCommentsAndNameTheFirstBadLine) {
  // Four lines with CR LF and LF ends mixed give two MACs: the comment line and the line holding
  // just a CR count for nothing, and the indent and the trailing "# left" are dropped from the
  // last one.
  const auto good = ParseMacList("# bench 3\r\n02-A7-3C-00-00-00\r\n\r\n  02:a7:3c:00:00:01  # left\n");
  ASSERT_TRUE(std::holds_alternative<std::vector<Mac>>(good));
  EXPECT_EQ(std::get<std::vector<Mac>>(good).size(), 2u);

  const auto bad = ParseMacList("02-A7-3C-00-00-00\n\n02-A7-3C-00-00-1\n02-A7-3C-00-00-02\n");
  ASSERT_TRUE(std::holds_alternative<MacListProblem>(bad));
  EXPECT_EQ(std::get<MacListProblem>(bad).lineNumber, 3);
  EXPECT_EQ(std::get<MacListProblem>(bad).line, "02-A7-3C-00-00-1");
  // Zero says that the line is not a repeat; line numbers start at 1, so it can't be mistaken for
  // one.
  EXPECT_EQ(std::get<MacListProblem>(bad).listedOn, 0);

  // The same target again, in the other spelling: it would be flashed twice at once.
  const auto twice = ParseMacList("02-A7-3C-00-00-00\n# next\n02-A7-3C-00-00-01\n02:a7:3c:00:00:00\n");
  ASSERT_TRUE(std::holds_alternative<MacListProblem>(twice));
  EXPECT_EQ(std::get<MacListProblem>(twice).lineNumber, 4);
  EXPECT_EQ(std::get<MacListProblem>(twice).line, "02:a7:3c:00:00:00");
  EXPECT_EQ(std::get<MacListProblem>(twice).listedOn, 1);
}

// GoogleTest builds this anew for each test, so every one starts with an empty folder and the same
// two interfaces: one ready with a fixed address, one that never got an address. The tests rely on
// both, by number and by name.
class CliTest : public ::testing::Test {
 protected:
  CliTest() {
    // The order of these calls sets the numbers that --interface takes and the list prints: eth0
    // is 1 and eth1 is 2. An adapter added before them would shift the numbers in the tests below.
    network.AddDevice("eth0", "Bench adapter");
    network.SetAdapter("eth0", false, "192.0.2.2");
    network.AddDevice("eth1", "Spare adapter");
    network.SetAdapter("eth1", true, "0.0.0.0");
  }

  // Runs quillex-cli with `args` (the folder is added) and keeps what it wrote.
  int Run(std::vector<std::string> args) { return test::RunCliIn(dir.path(), std::move(args), network, out, err); }

  // Stand-ins for the three tools of a version query.
  void WriteVersionTools() {
    WriteTool(Kernel() / "version.bat", {"#!/bin/sh\nprintf '1.7.5 test build\\n' > verinfo.txt\n",
                                         "@echo off\necho 1.7.5 test build> verinfo.txt\n"});
    WriteTool(Kernel() / "get_device_type.bat",
              {"#!/bin/sh\nprintf '05\\n' > get_device_type.tmp\n", "@echo off\necho 05> get_device_type.tmp\n"});
    WriteTool(Kernel() / "get_devinf.bat", {"#!/bin/sh\nprintf 'dev=Q5 hw=Phone 4-20 #1.0 pin=4\\n' > get_devinf.tmp\n",
                                            "@echo off\necho dev=Q5 hw=Phone 4-20 #1.0 pin=4> get_devinf.tmp\n"});
  }

  std::filesystem::path Kernel() const { return dir.path() / "Kernel"; }
  // Nothing here creates the Reports folder, so a test can take its absence as proof that no job
  // was recorded.
  std::filesystem::path Jobs() const { return dir.path() / "Reports" / "jobs.csv"; }

  TempDir dir;
  test::FakeNetworkPort network;
  // Each Run replaces both texts, so they hold the last run alone; check them before the next one.
  std::string out;
  std::string err;
};

TEST_F(CliTest, BadArgumentsAreUsageErrorsNamingTheArgumentAndRunNothing) {
  WriteFile(dir.path() / "list.txt", "# bench\n02-A7-3C-00-00-00\nnot a mac\n");
  const std::string list = PathText(dir.path() / "list.txt");
  // `said` is a part of the expected message, long enough to name the argument at fault. The last
  // two rows ask for an interface by a name and by a number that the fixture's two adapters don't
  // have.
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"version", "--interface", "1", "--mac", "02-A7-3C-00-00-00", "--colour"}, "'--colour' is not an option"},
      {{}, "give a command"},
      {{"frobnicate"}, "'frobnicate' is not a command"},
      {{"version", "--interface", "1", "--mac", "02-A7-3C-00-00-0G"}, "--mac: '02-A7-3C-00-00-0G' is not a MAC"},
      {{"version", "--interface", "1"}, "--mac"},
      {{"diagnose", "--interface", "1", "--mac", "02-A7-3C-00-00-00", "--remote", "B"}, "--remote: 'B'"},
      {{"download", "--interface", "1", "--macs", list}, "line 3: 'not a mac' is not a MAC address"},
      {{"download", "--interface", "1", "--macs", list + ".missing"}, "--macs: can't read"},
      {{"download", "--interface", "1"}, "give the targets with --mac or --macs"},
      {{"download", "--interface", "1", "--mac", "02-A7-3C-00-00-00", "--macs", list}, "--mac"},
      {{"version", "--interface", "eth7", "--mac", "02-A7-3C-00-00-00"}, "--interface: no interface 'eth7'"},
      {{"version", "--interface", "3", "--mac", "02-A7-3C-00-00-00"}, "--interface: no interface '3'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), ExitUsage) << c.said;
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
    // Standard output stays empty on a usage error, so a script that reads it never takes a
    // complaint for a result.
    EXPECT_EQ(out, "") << c.said;
  }
  // Checked once after the loop, since the rows share one folder: a single row that got as far as
  // a job record would leave it behind.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Reports"));
}

TEST_F(CliTest, HelpListsTheExitStatusesAndVersionNamesTheRelease) {
  EXPECT_EQ(Run({"--help"}), ExitOk);
  for (const char* line : {"0  every target succeeded", "1  a command failed", "2  usage error",
                           "3  the interface is not ready"}) {
    EXPECT_NE(out.find(line), std::string::npos) << out;
  }
  EXPECT_NE(out.find("download"), std::string::npos);
  EXPECT_EQ(Run({"--version"}), ExitOk);
  // Compared whole, so a change of the release number has to be made here too.
  EXPECT_EQ(out, "quillex-cli 1.7.5\n");
}

TEST_F(CliTest, InterfacesAreListedWithTheirStatus) {
  EXPECT_EQ(Run({"interfaces"}), ExitOk);
  // Text mode numbers the interfaces from 1 in the order they were added; these are the numbers
  // --interface accepts.
  EXPECT_EQ(out,
            "1: Bench adapter   <fixed IP>: 192.0.2.2\n"
            "2: Spare adapter   <dynamic IP>:   ----  Not Ready\n");

  EXPECT_EQ(Run({"interfaces", "--json"}), ExitOk);
  std::istringstream lines(out);
  std::string line;
  std::vector<nlohmann::json> records;
  while (std::getline(lines, line)) records.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["name"], "eth0");
  EXPECT_EQ(records[0]["ready"], true);
  EXPECT_EQ(records[0]["address"], "192.0.2.2");
  EXPECT_EQ(records[1]["ready"], false);
  // The status keeps its leading blank in JSON, unlike a text trimmed for display.
  EXPECT_EQ(records[1]["status"], " <dynamic IP>:   ----  Not Ready");
}

TEST_F(CliTest, AnInterfaceThatIsNotReadyEndsWithStatusThree) {
  // The tools are in place so that the refusal can be put down to the interface, not to a missing
  // tool.
  WriteVersionTools();
  // One adapter, named in the three ways --interface takes: its number, its system name, and its
  // description with other capitals.
  for (const char* name : {"2", "eth1", "spare adapter"}) {
    EXPECT_EQ(Run({"version", "--interface", name, "--mac", "02-A7-3C-00-00-00"}), ExitNotReady) << name;
    EXPECT_EQ(err, "Error: Interface Spare adapter is not ready: <dynamic IP>:   ----  Not Ready\n");
    EXPECT_EQ(out, "");
  }
  // version.bat writes this file as its one effect, so its absence shows that the query stopped
  // before the first tool.
  EXPECT_FALSE(std::filesystem::exists(Kernel() / "verinfo.txt"));
}

TEST_F(CliTest, GetVersionLogsLikeTheWindowAndLeavesARecord) {
  WriteVersionTools();
  EXPECT_EQ(Run({"version", "--interface", "eth0", "--mac", "02:a7:3c:00:00:01"}), ExitOk) << err;
  // Standard output has the log lines and standard error has the box, as caption and text. The
  // tool's bare "05" is shown as "0x05".
  EXPECT_EQ(out,
            "get target's version :\n1.7.5 test build\nOk.\nget target's info :\ndevice_type = 0x05\n"
            "devinf = dev=Q5 hw=Phone 4-20 #1.0 pin=4\n\nOk.\n");
  EXPECT_EQ(err, "Success: Current Version is 1.7.5 test build\n");

  const auto rows = ReadCsv(ReadFile(Jobs()));
  // A header row and one record: the run added a single line for its one target.
  ASSERT_EQ(rows.size(), 2u);
  // Columns 2 to 11, with the first two left out of the comparison. The MAC given with colons and
  // small letters is recorded in the hyphen spelling, so column 6 reads 02-A7-3C-00-00-01; column
  // 10 is the verdict, which the failure test below reads by the same index.
  EXPECT_EQ(std::vector<std::string>(rows[1].begin() + 2, rows[1].begin() + 12),
            (std::vector<std::string>{"command line", "Get Version", "Bench adapter", "192.0.2.2", "02-A7-3C-00-00-01",
                                      "", "1.7.5 test build", "dev=Q5 hw=Phone 4-20 #1.0 pin=4", "ok",
                                      "Current Version is 1.7.5 test build"}));
}

TEST_F(CliTest, AFailedGetVersionEndsWithStatusOneAndJsonRecords) {
  WriteVersionTools();
  // Replaces the good version tool after the set has been written; in the other order
  // WriteVersionTools would put the working one back. The script itself ends normally, so the
  // failure has to be seen in the text it leaves.
  WriteTool(Kernel() / "version.bat", {"#!/bin/sh\nprintf 'ERROR: no answer\\n' > verinfo.txt\n",
                                       "@echo off\necho ERROR: no answer> verinfo.txt\n"});
  EXPECT_EQ(Run({"--json", "version", "--interface", "1", "--mac", "02-A7-3C-00-00-01"}), ExitFailed);
  std::istringstream lines(out);
  std::string line;
  std::vector<nlohmann::json> records;
  while (std::getline(lines, line)) records.push_back(nlohmann::json::parse(line));
  // Stops the test here if the count is off, since the checks below index up to 3.
  ASSERT_EQ(records.size(), 4u) << out;
  for (const auto& record : records) {
    EXPECT_EQ(record["command"], "version");
    EXPECT_EQ(record["target"], "02-A7-3C-00-00-01");
  }
  EXPECT_EQ(records[1]["line"], "Err: Can't get target's version.");
  EXPECT_EQ(records[2]["type"], "box");
  EXPECT_EQ(records[2]["caption"], "Error");
  EXPECT_EQ(records[2]["text"], "Can't get target's version");
  EXPECT_EQ(records[3]["type"], "result");
  EXPECT_EQ(records[3]["verdict"], "failed");
  EXPECT_EQ(records[3]["decided_by"], "Err: Can't get target's version.");
  // Row 0 is the header. at() turns a missing row or column into a test failure instead of a read
  // past the end.
  EXPECT_EQ(ReadCsv(ReadFile(Jobs())).at(1).at(10), "failed");

  // Each error carries the catalogue's remedy: in the record, and on standard error right
  // after the line or box in text mode, while standard output keeps the log pane's lines.
  const std::string lineHint(RemedyFor("Err: Can't get target's version.", LogLine));
  // The box only says the command failed; its hint is the deciding line's.
  const std::string boxHint = "decided by \"Err: Can't get target's version.\": " + lineHint;
  // RemedyFor gives an empty text for a message that has no entry. Without this check a lost entry
  // could leave both sides of the comparisons below equally empty.
  ASSERT_FALSE(lineHint.empty());
  ASSERT_FALSE(boxHint.empty());
  EXPECT_EQ(records[1]["hint"], lineHint);
  EXPECT_EQ(records[2]["hint"], boxHint);
  EXPECT_EQ(Run({"version", "--interface", "1", "--mac", "02-A7-3C-00-00-01"}), ExitFailed);
  EXPECT_EQ(out.find("hint:"), std::string::npos) << out;
  EXPECT_NE(out.find("Err: Can't get target's version.\n"), std::string::npos) << out;
  // The whole text fixes the order: the log line's hint comes first, then the box, then the box's
  // own hint, which quotes the line that decided the failure.
  EXPECT_EQ(err, "  hint: " + lineHint + "\nError: Can't get target's version\n  hint: " + boxHint + "\n");
}

// The record waits in the user's own folder; the note says so once, and the verdict stands.
TEST_F(CliTest, AnUnwritableReportsFolderKeepsTheRecordAsideAndTheVerdict) {
  WriteVersionTools();
  // A plain file takes the folder's name, so the folder can't be made and jobs.csv can't be
  // written, whatever rights the test runs with.
  WriteFile(dir.path() / "Reports", "not a folder");
  std::filesystem::create_directories(dir.path() / "home");
  // Has to come before Run: the record kept aside goes to the user's folder, which would otherwise
  // be the real one.
  test::SetUserFolder(dir.path() / "home");
  EXPECT_EQ(Run({"version", "--interface", "1", "--mac", "02-A7-3C-00-00-01"}), ExitOk);
  EXPECT_NE(err.find("Note: The job record of this Get Version is not in "), std::string::npos) << err;
  EXPECT_NE(err.find("quillex-jobs-"), std::string::npos) << err;
  EXPECT_NE(err.find("Success: Current Version is 1.7.5 test build"), std::string::npos) << err;

  EXPECT_EQ(Run({"--json", "version", "--interface", "1", "--mac", "02-A7-3C-00-00-01"}), ExitOk);
  // The keys are matched in alphabetical order, as nlohmann's default object writes them. A new
  // key that sorts between "command" and "text" would break this match.
  EXPECT_NE(out.find("{\"command\":\"version\",\"target\":\"02-A7-3C-00-00-01\",\"text\":\"The job record"),
            std::string::npos)
      << out;
}

TEST_F(CliTest, MacFilesBeyondTheirLimitsAreRefusedNamingTheLimit) {
  const auto file = dir.path() / "list.txt";
  // Each limit is passed by one: 1,048,577 bytes, and "#" with 1,000 more for 1,001 characters;
  // "#" with 999 is exactly 1,000 and passes. The first row is also one overlong line, yet the
  // file's limit is the one named. In the escape row the sequences take 14 characters, so 46 of
  // the y's fill the 60: the cut counts characters before they are written out.
  const struct {
    const char* name;
    std::string content;
    std::string said;
  } cases[] = {
      {"over 1 MiB", std::string(1024 * 1024 + 1, '#'), "is over 1 MiB (the limit for a MAC file)"},
      {"a long line", "02-A7-3C-00-00-00\n#" + std::string(1000, 'x') + "\n",
       "line 2 is over 1,000 characters (the limit for a line)"},
      // A bad line is quoted cut to 60 characters, its escape sequences written out.
      {"escape sequences", "\x1b]0;owned\x07\x1b[2J" + std::string(100, 'y') + "\n",
       "line 1: '\\x1B]0;owned\\x07\\x1B[2J" + std::string(46, 'y') + "...' is not a MAC address"},
      // Exactly at the limit: read, and refused only for what it holds.
      {"a line of 1,000", "02-A7-3C-00-00-00\n#" + std::string(999, 'x') + "\nbad\n",
       "line 3: 'bad' is not a MAC address"},
  };
  for (const auto& c : cases) {
    WriteFile(file, c.content);
    EXPECT_EQ(Run({"download", "--interface", "1", "--macs", PathText(file)}), ExitUsage) << c.name;
    EXPECT_NE(err.find(c.said), std::string::npos) << c.name << ": " << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << c.name;
    // Bounds the whole message, so that a huge line or file can't be echoed at length along with
    // the expected words.
    EXPECT_LT(err.size(), 400u) << c.name;
  }
}

#ifndef _WIN32
// A FIFO nobody writes to, or an endless device: refused at once, unread.
TEST_F(CliTest, MacFilesThatAreNotRegularFilesAreRefusedUnread) {
  const auto fifo = dir.path() / "list.fifo";
  // Opening a FIFO for reading waits until somebody opens it for writing, and nobody does here: a
  // program that opened it before looking at its kind would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const auto zero = dir.path() / "list.zero";
  // Reached through a link, so the kind must be that of what the link leads to: the message says
  // "a device", yet quotes the link's own path.
  std::filesystem::create_symlink("/dev/zero", zero);
  for (const auto& [file, kind] : {std::pair{fifo, "a FIFO"}, std::pair{zero, "a device"}}) {
    EXPECT_EQ(Run({"download", "--interface", "1", "--macs", PathText(file)}), ExitUsage) << kind;
    EXPECT_NE(err.find("can't read '" + PathText(file) + "': not a regular file: " + kind), std::string::npos) << err;
  }
}
#endif

// What a target says reaches the terminal with its control characters written out, while
// --json keeps it as JSON escapes it.
TEST_F(CliTest, ATargetsEscapeSequencesNeverReachTheTerminal) {
  WriteVersionTools();
  // The shell's printf turns the octal escapes into raw bytes: ESC and BEL, and C2 9B, the UTF-8
  // form of U+009B, a control character that some terminals obey like ESC [. The batch form sends
  // just the clear-screen sequence.
  WriteTool(Kernel() / "get_devinf.bat",
            {"#!/bin/sh\nprintf 'dev=Q5\\033[2J\\033]0;x\\007 \\302\\233 pin=4\\n' > get_devinf.tmp\n",
             "@echo off\necho dev=Q5\x1b[2J pin=4> get_devinf.tmp\n"});
  Run({"version", "--interface", "1", "--mac", "02-A7-3C-00-00-01"});
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
  // Looks at both streams, because the text may reach the terminal by either.
  EXPECT_EQ((out + err).find("\xC2\x9B"), std::string::npos) << out;
  EXPECT_NE(out.find("devinf = dev=Q5\\x1B[2J"), std::string::npos) << out;

  Run({"--json", "version", "--interface", "1", "--mac", "02-A7-3C-00-00-01"});
  // JSON has its own escape for ESC, so a reader that parses the record gets the target's exact
  // character back.
  EXPECT_NE(out.find("dev=Q5\\u001b[2J"), std::string::npos) << out;
}

}  // namespace
}  // namespace quillex::cli
