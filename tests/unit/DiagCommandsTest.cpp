// The MAC query, station discovery and Diagnose commands against tiny tool scripts in a
// real temporary Kernel folder. Each script records its argument words in <tool>.args
// and copies a prepared <result>.src into its result file, if there is one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "core/ResultFiles.h"
#include "diag/Diagnose.h"
#include "diag/MacQuery.h"
#include "diag/StationQuery.h"
#include "support/TestSupport.h"

namespace quillex {
namespace {

using test::ReadFile;
using test::RecordingLog;
using test::RecordingUi;
using test::TempDir;
using test::WriteFile;
using test::WriteScript;
using Lines = std::vector<std::string>;

// No tool result in these tests reports the addresses ending in 70 or 77, so a field that still
// holds one of them was left alone by the command.
const Mac FieldA{{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x70}};  // what the fields held before
const Mac FieldB{{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x77}};
// The address query_address.bat reports in the station tests. Station discovery leaves entries
// equal to it out of the candidates for the remote target.
const Mac TargetA{{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x01}};
const Mac B2{{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x02}};
const Mac B3{{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x03}};
const Mac B4{{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x04}};

// gtest builds a new fixture for each test, so folder, boxes, log and context start fresh per test
// but are shared by all cases of a loop inside one. Such loops must clear what an earlier case
// left behind.
class DiagCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx.CurrentIp = "192.0.2.2";
    ctx.UpgradeMac = FieldA;
    ctx.LocalMac = FieldA;
    ctx.RemoteMac = FieldB;
  }

  // SetUp does not create this folder. A test that installs no tool therefore starts without it,
  // which TargetMacQueryWithoutKernelOrTool relies on.
  std::filesystem::path Kernel() const { return dir.path() / "Kernel"; }

  // A tool that records its words beside itself and leaves `resultFile` (from
  // `resultFile`.src) in its working folder.
  void Tool(const std::string& name, const std::string& resultFile, int exitCode = 0) {
    // The .args path is built from the script's own location, while the result file is named
    // relative to the working folder. The echo joins the words with single blanks and ends with a
    // newline, so expected texts end in "\n" and do not show where one argument stops and the next
    // begins.
    std::string body = "#!/bin/bash\necho \"$@\" > \"$(dirname \"$0\")/" + name + ".args\"\n";
    // Without a .src file the test in brackets fails, nothing is copied, and the script still goes
    // on to its exit line. A tool can thus end with exit code 0 and leave no result.
    if (!resultFile.empty()) body += "[ -f '" + resultFile + ".src' ] && cp '" + resultFile + ".src' '" + resultFile + "'\n";
    WriteScript(Kernel() / name, body + "exit " + std::to_string(exitCode) + "\n");
  }
  // Only the .src file is written here, so the real result file appears when the tool runs and not
  // before. Tests that need a stale result write the result file directly with WriteFile.
  void Result(const std::string& resultFile, const std::string& content) {
    WriteFile(Kernel() / (resultFile + ".src"), content);
  }
  std::string Args(const std::string& tool) const { return ReadFile(Kernel() / (tool + ".args")); }
  // The .args file stays until the Kernel folder is removed, so a loop that asks this for every
  // case has to start each one with a new folder.
  bool Ran(const std::string& tool) const { return std::filesystem::exists(Kernel() / (tool + ".args")); }
  // Also checks that each box so far is an error box, so it fits only commands whose boxes are all
  // errors. A wrong caption or icon is reported without ending the test.
  Lines MessageTexts() const {
    Lines texts;
    for (const auto& message : ui.messages) {
      EXPECT_EQ(message.caption, "Error");
      EXPECT_EQ(message.icon, BoxIcon::Error);
      texts.push_back(message.text);
    }
    return texts;
  }

  TempDir dir;
  RecordingUi ui;
  RecordingLog log;
  // Must stay declared after dir and ui: members are initialised in declaration order, and the
  // context is built from both.
  AppContext ctx{ui, dir.path()};
};

// --- query_address.bat ---

TEST_F(DiagCommandsTest, TargetMacQueryReadsTheResultFile) {
  struct Case {
    const char* name;
    std::optional<std::string> content;  // none: the tool leaves no file
    std::optional<Mac> stored;           // none: the query fails
    const char* logged;                  // the address line, when it succeeds
  };
  // In the three-digit case 1FF is stored as its low byte FF, while the log keeps the digits as
  // read. Dashes end the scan after the first number, which makes the query fail just like an
  // address with five numbers.
  const Case cases[] = {
      {"short lower-case numbers", "2:a7:3c:a:b:c\n", Mac{{0x02, 0xA7, 0x3C, 0x0A, 0x0B, 0x0C}}, "02:A7:3C:0A:0B:0C"},
      {"three digits", "02:A7:3C:00:00:1FF\r\n", Mac{{0x02, 0xA7, 0x3C, 0x00, 0x00, 0xFF}}, "02:A7:3C:00:00:1FF"},
      {"dashes", "02-A7-3C-0A-0B-0C\n", std::nullopt, nullptr},
      {"fewer than six numbers", "02:A7:3C:0A:0B\n", std::nullopt, nullptr},
      {"no result file, a stale one deleted", std::nullopt, std::nullopt, nullptr},
      {"a long tail after the address is ignored", "02:A7:3C:0A:0B:0C\n" + std::string(1 << 20, 'j'),
       Mac{{0x02, 0xA7, 0x3C, 0x0A, 0x0B, 0x0C}}, "02:A7:3C:0A:0B:0C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder per case keeps the result, .src and .args files of the previous one from
    // satisfying the checks.
    std::filesystem::remove_all(Kernel());
    log.lines.clear();
    Tool("query_address.bat", "query_address.tmp");
    // With no content the script copies nothing, and the address ending in 99 lies there from
    // before. The query can fail as expected only if the old file is deleted before the tool runs.
    if (c.content) Result("query_address.tmp", *c.content);
    else WriteFile(Kernel() / "query_address.tmp", "02:A7:3C:00:00:99\n");
    // Preset so that a failed query can be seen to leave the caller's value untouched.
    Mac destination = FieldA;

    const bool ok = QueryTargetMac(ctx, destination, &log);

    EXPECT_EQ(Args("query_address.bat"), "192.0.2.2\n");
    EXPECT_EQ(ok, c.stored.has_value());
    EXPECT_EQ(destination, c.stored.value_or(FieldA));
    if (c.stored) {
      EXPECT_EQ(log.lines, (Lines{"query target's MAC address :", c.logged, "Ok."}));
    } else {
      EXPECT_EQ(log.lines, (Lines{"query target's MAC address :", "Err: Can't query target's MAC address."}));
    }
  }
  // The boxes are not cleared inside the loop, so this one check covers every case: a bad or
  // absent result is logged but opens no box.
  EXPECT_TRUE(ui.messages.empty());
}

// The two failures are reported differently. A missing folder gives only a log line naming it; a
// missing tool gives a box naming the tool plus the general failure line in the log.
TEST_F(DiagCommandsTest, TargetMacQueryWithoutKernelOrTool) {
  Mac destination = FieldA;
  EXPECT_FALSE(QueryTargetMac(ctx, destination, &log));
  EXPECT_EQ(log.lines, (Lines{"query target's MAC address :", "Err: Can't change dir to " + Kernel().string()}));
  EXPECT_TRUE(ui.messages.empty());

  std::filesystem::create_directory(Kernel());
  log.lines.clear();
  EXPECT_FALSE(QueryTargetMac(ctx, destination, &log));
  EXPECT_EQ(MessageTexts(), Lines{"Err: Can't find query_address.bat"});
  EXPECT_EQ(log.lines, (Lines{"query target's MAC address :", "Err: Can't query target's MAC address."}));
  EXPECT_EQ(destination, FieldA);
}

TEST_F(DiagCommandsTest, UpgradeQueryReturnsTheAddressTheFieldsShow) {
  Tool("query_address.bat", "query_address.tmp");
  Result("query_address.tmp", "2:a7:3c:a:b:c\n");
  EXPECT_EQ(UpgradeMacQuery(ctx, &log), (Mac{{0x02, 0xA7, 0x3C, 0x0A, 0x0B, 0x0C}}));
  EXPECT_TRUE(ui.messages.empty());

  Result("query_address.tmp", "02-A7-3C-0A-0B-0C\n");
  // Set to a known value again after the successful query, so that the failing one can be shown to
  // return what the field holds and to leave it unchanged.
  ctx.UpgradeMac = FieldA;
  EXPECT_EQ(UpgradeMacQuery(ctx, &log), FieldA);
  EXPECT_EQ(ctx.UpgradeMac, FieldA);
  EXPECT_EQ(MessageTexts(), Lines{"Can't query MAC address."});
}

// --- get_stations.bat ---

TEST_F(DiagCommandsTest, StationDiscoveryPicksTheRemoteTarget) {
  const std::string a = "02:A7:3C:00:00:01\n";
  const std::string b2 = "02:A7:3C:00:00:02\n";
  const std::string b3 = "02:A7:3C:00:00:03\n";
  const std::string b4 = "02:A7:3C:00:00:04\n";
  struct Case {
    const char* name;
    std::string stations;
    // A zero-based index into the offered items, not into the station file, which may also contain
    // the A target.
    std::optional<std::size_t> choice;  // what the user picks in the dialog
    Lines offered;                      // the dialog's items; empty: no dialog
    Mac remote;
    Lines boxes;
  };
  const Lines none;
  // One candidate left after removing the A target is taken without asking; two or more open the
  // dialog. In the case with three Bs, index 2 of the offered items is B4. Closing the dialog
  // keeps the old remote field, whereas finding no candidate sets it to the all-zero address and
  // opens a box. The line "2 stations" yields one number and no colon, so the scan ends there and
  // b3 behind it is not seen.
  const Case cases[] = {
      {"A then one B", a + b2, std::nullopt, none, B2, none},
      {"one B then A", b2 + a, std::nullopt, none, B2, none},
      {"three Bs, the third chosen", b2 + a + b3 + b4, 2,
       {"02:A7:3C:00:00:02", "02:A7:3C:00:00:03", "02:A7:3C:00:00:04"}, B4, none},
      {"closed without a choice", b2 + b3, std::nullopt, {"02:A7:3C:00:00:02", "02:A7:3C:00:00:03"}, FieldB, none},
      {"a duplicate is offered twice", b2 + b2, 1, {"02:A7:3C:00:00:02", "02:A7:3C:00:00:02"}, B2, none},
      {"text after the addresses ends the list", a + b2 + "2 stations\n" + b3, std::nullopt, none, B2, none},
      {"numbers as read in the items", a + "2:a7:3c:0:0:103\n" + b4, 0, {"02:A7:3C:00:00:103", "02:A7:3C:00:00:04"},
       B3, none},
      {"only the A target", a, std::nullopt, none, Mac{}, {"Can't find B Target (Remote Target)"}},
      {"an empty file", "", std::nullopt, none, Mac{}, {"Can't find B Target (Remote Target)"}},
  };
  // The tools are installed once; each case only replaces the prepared station list, which the
  // script copies over the previous result.
  Tool("query_address.bat", "query_address.tmp");
  Result("query_address.tmp", a);
  Tool("get_stations.bat", "get_stations.tmp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.messages.clear();
    ui.choices.clear();
    ui.remoteChoice = c.choice;
    // Both fields are set back because the previous case stored its targets in them, and the case
    // closed without a choice expects FieldB.
    ctx.LocalMac = FieldA;
    ctx.RemoteMac = FieldB;
    Result("get_stations.tmp", c.stations);

    const DiagTargets shown = DiagMacQuery(ctx);

    // The second word is the address just queried, in dashed form, and not FieldA from the field.
    // This pins the order: the A target is queried first and its answer goes to get_stations.bat.
    EXPECT_EQ(Args("get_stations.bat"), "192.0.2.2 02-A7-3C-00-00-01\n");
    EXPECT_EQ(shown.local, TargetA);
    EXPECT_EQ(shown.remote, c.remote);
    EXPECT_EQ(ctx.LocalMac, TargetA);
    EXPECT_EQ(ctx.RemoteMac, c.remote);
    EXPECT_EQ(ui.choices, c.offered.empty() ? std::vector<Lines>{} : std::vector<Lines>{c.offered});
    EXPECT_EQ(MessageTexts(), c.boxes);
  }
}

// A list has no fixed length: 20,000 stations are all offered, in file order; only a
// file beyond any real line (a tool writing without end) is cut, at StationLineLimit.
TEST_F(DiagCommandsTest, StationDiscoveryListsLongLists) {
  Tool("query_address.bat", "query_address.tmp");
  Result("query_address.tmp", "02:A7:3C:00:00:01\n");
  Tool("get_stations.bat", "get_stations.tmp");
  // Writes the index into the last four bytes, so every station is distinct and its position can
  // be read back: 20,001 is 0x4E21 and becomes 02:A7:00:00:4E:21.
  const auto station = [](std::size_t i) {
    char text[32];
    std::snprintf(text, sizeof text, "02:A7:%02X:%02X:%02X:%02X", unsigned(i >> 24) & 0xFFu, unsigned(i >> 16) & 0xFFu,
                  unsigned(i >> 8) & 0xFFu, unsigned(i) & 0xFFu);
    return std::string(text);
  };
  // The second count is five over the limit, so the last five stations have to be missing from the
  // dialog.
  for (const std::size_t count : {std::size_t{20'000}, StationLineLimit + 5}) {
    SCOPED_TRACE(count);
    ui.choices.clear();
    std::string list;
    // Numbering starts at 2, so offered item k is station(k + 2). Choice 19,999 is therefore
    // station(20,001), and the last item is station(size + 1).
    for (std::size_t i = 2; i < count + 2; ++i) list += station(i) + "\n";
    Result("get_stations.tmp", list);
    ui.remoteChoice = 19'999;

    DiagMacQuery(ctx);

    ASSERT_EQ(ui.choices.size(), 1u);
    const Lines& offered = ui.choices.front();
    ASSERT_EQ(offered.size(), std::min(count, StationLineLimit));
    EXPECT_EQ(offered.front(), station(2));
    EXPECT_EQ(offered.back(), station(offered.size() + 1));
    EXPECT_EQ(MacColonText(ctx.RemoteMac), station(20'001));
    // Cutting the list opens no box as long as a target could be chosen.
    EXPECT_TRUE(MessageTexts().empty());
  }
}

// In all of these cases the remote field stays as it was and no dialog opens. The local field
// already changes once the A target has answered, even if the station list then fails.
TEST_F(DiagCommandsTest, StationDiscoveryFailures) {
  struct Case {
    const char* name;
    // Fills the Kernel folder for the case. It runs after the folder has been removed, so whatever
    // it does not install is absent.
    std::function<void()> arrange;
    Mac local;
    Lines boxes;
    bool stationsRan;
  };
  const Case cases[] = {
      {"the A target cannot be queried",
       [&] {
         Tool("query_address.bat", "query_address.tmp");
         Result("query_address.tmp", "02-A7-3C-00-00-01\n");
         Tool("get_stations.bat", "get_stations.tmp");
       },
       FieldA, {"Can't query MAC address."}, false},
      {"get_stations.bat missing",
       [&] {
         // Only the address tool is installed. The missing station tool gives two boxes, first the
         // one naming the tool and then the general one.
         Tool("query_address.bat", "query_address.tmp");
         Result("query_address.tmp", "02:A7:3C:00:00:01\n");
       },
       TargetA, {"Err: Can't find get_stations.bat", "Can't query MAC address."}, false},
      {"no station list",
       [&] {
         Tool("query_address.bat", "query_address.tmp");
         Result("query_address.tmp", "02:A7:3C:00:00:01\n");
         // The script runs and records its words but leaves no list. The stale file written next
         // holds a valid station, which would be taken as the remote target if it were not deleted
         // first.
         Tool("get_stations.bat", "");
         WriteFile(Kernel() / "get_stations.tmp", "02:A7:3C:00:00:05\n");  // stale
       },
       TargetA, {"Can't query MAC address."}, true},
      {"a FIFO where the station list belongs (read as a list that cannot be opened, never waited on)",
       [&] {
         Tool("query_address.bat", "query_address.tmp");
         Result("query_address.tmp", "02:A7:3C:00:00:01\n");
         // Opening a FIFO for reading normally blocks until a writer appears, and none ever does
         // here, so a plain open would hang the test. The .args file is written by a relative path
         // and found by Ran only because the tool runs with Kernel as its working folder.
         WriteScript(Kernel() / "get_stations.bat",
                     "#!/bin/bash\necho \"$@\" > get_stations.bat.args\nmkfifo get_stations.tmp\n");
       },
       TargetA, {"Can't query MAC address."}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Kernel());
    ui.messages.clear();
    ctx.LocalMac = FieldA;
    ctx.RemoteMac = FieldB;
    c.arrange();

    const DiagTargets shown = DiagMacQuery(ctx);

    EXPECT_EQ(shown.local, c.local);
    EXPECT_EQ(shown.remote, FieldB);
    EXPECT_EQ(MessageTexts(), c.boxes);
    EXPECT_TRUE(ui.choices.empty());
    EXPECT_EQ(Ran("get_stations.bat"), c.stationsRan);
  }
}

// A list longer than the read bound, whose bound falls inside an address: the part before
// the bound ("02:A7:3C:00:00:2" of "...:23") is no station, so the list ends before it and
// the box says why in its details.
TEST_F(DiagCommandsTest, StationListCutByTheByteBoundEndsBeforeTheCutAddress) {
  Tool("query_address.bat", "query_address.tmp");
  Result("query_address.tmp", "02:A7:3C:00:00:01\n");
  Tool("get_stations.bat", "get_stations.tmp");
  // The A target's own address on lines padded with blanks: few lines, many bytes.
  const std::string own = "02:A7:3C:00:00:01" + std::string(200, ' ') + "\n";
  // Each padded line has 17 + 200 + 1 = 218 bytes, more than the 160 counted per line here, so the
  // byte bound is reached well before the line limit.
  const std::size_t bound = StationLineLimit * 160;
  std::string list;
  while (list.size() + own.size() < bound - 8) list += own;
  list += std::string(bound - 16 - list.size(), ' ');
  list += "02:A7:3C:00:00:23\n";  // the bound falls after its "2"
  // Checks the setup itself: offset bound - 1 is the last byte inside the bound and the next one
  // is the first outside. Were the address placed elsewhere, the checks below would prove nothing
  // about a cut.
  ASSERT_EQ(list.substr(bound - 1, 2), "23");
  Result("get_stations.tmp", list);

  const DiagTargets shown = DiagMacQuery(ctx);

  EXPECT_EQ(shown.local, TargetA);
  // If the cut address were accepted, its last number would read as 2 and B2, a station that is
  // not in the list, would become the remote target.
  EXPECT_EQ(shown.remote, Mac{});
  EXPECT_EQ(MessageTexts(), Lines{"Can't find B Target (Remote Target)"});
  ASSERT_EQ(ui.reasons.size(), 1u);
  EXPECT_NE(ui.reasons[0].find("get_stations.tmp is longer than"), std::string::npos) << ui.reasons[0];
  EXPECT_TRUE(ui.choices.empty());
}

// --- per_test.bat ---

class DiagnoseTest : public DiagCommandsTest {
 protected:
  // The base SetUp has to run first, since it fills both address fields with the values replaced
  // here. The probe script exits with 0, which Diagnose takes as an answer from the A target.
  void SetUp() override {
    DiagCommandsTest::SetUp();
    ctx.LocalMac = TargetA;
    ctx.RemoteMac = B2;
    Tool("read.exe", "");
    Tool("per_test.bat", "snr.tmp");
  }

  // The result has three forms: no value when the shown fields are to stay, ClearedDiagResults
  // when the run failed after clearing them, and otherwise the new texts. The callback stores each
  // early text together with the tools started up to then, which lets a test check when the
  // clearing happened.
  std::optional<DiagResultTexts> Run(const std::string& setting = "255", const std::string& separator = ".") {
    return Diagnose(ctx, setting, separator, &log, [this](const DiagResultTexts& texts) {
      earlyTexts.push_back(texts);
      toolsBeforeEarlyTexts = ui.startedTools;
    });
  }

  std::vector<DiagResultTexts> earlyTexts;
  Lines toolsBeforeEarlyTexts;
};

// Step and outcome alternate. A run that fails only while reading the numbers logs the same lines
// except the last, which ResultFileContents uses.
const Lines FullLog{"connect to A target(local):", "ok", "change directory to kernel:", "ok",
                    "run the cert.exe:",           "ok", "leave kernel directory:",     "ok",
                    "check Kernel\\snr.tmp:",      "ok", "get SNR ,PER and PE:",        "ok"};

// The "12:03" before the keyword is ignored. 35.2 in single precision is 35.2000007629395, whose
// first five characters with the comma give "35,20"; 0.5 is exact and stays "0,5". The two rate
// words are joined without a blank.
TEST_F(DiagnoseTest, LineTestFillsTheResultFields) {
  Result("snr.tmp", "12:03 pkts 10000 per 0.5 snr 35.2 db, rate: AB CD\n");

  EXPECT_EQ(Run("255", ","), (DiagResultTexts{"35,20", "0,5", "ABCD"}));

  EXPECT_EQ(log.lines, FullLog);
  EXPECT_EQ(Args("read.exe"), "-i 192.0.2.2 -m 02-A7-3C-00-00-01 -a 0x0\n");
  EXPECT_EQ(Args("per_test.bat"), "192.0.2.2 02-A7-3C-00-00-01 02-A7-3C-00-00-02 255 1400 10000\n");
  // The fields were cleared after the probe and before the line test started.
  EXPECT_EQ(earlyTexts, std::vector<DiagResultTexts>{ClearedDiagResults});
  EXPECT_EQ(toolsBeforeEarlyTexts, Lines{"read.exe"});
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DiagnoseTest, ResultFileContents) {
  // The text has 42 characters with its newline, and all but the last three are to fit: 160 filler
  // characters + 39 = 199.
  const std::string cutTail = "pkts 1 per 0.5 snr 35.2 db, rate: AB CDEF\n";
  // 199 characters are read: the line ends two characters into "CDEF".
  const std::string longLine = std::string(199 - (cutTail.size() - 3), 'x') + cutTail;
  struct Case {
    const char* name;
    std::string content;
    std::optional<DiagResultTexts> shown;  // none: "Err: can't get SNR ,PER and PE."
  };
  // Finding the keyword and a packet count is enough for success, and numbers that were not
  // reached show as "0". In the "dB" case the match ends at the capital B, after the SNR was read
  // but before the rate words. Only the first line is read, so a result on the second one counts
  // as missing.
  const Case cases[] = {
      {"small PER", "pkts 10000 per 0.0001 snr 12 db, rate: AB CD\n", DiagResultTexts{"12", "9.999", "ABCD"}},
      {"only the packet count", "pkts 10000\n", DiagResultTexts{"0", "0", ""}},
      {"upper-case dB", "pkts 10000 per 0.00001 snr 3 dB, rate: AB CD\n", DiagResultTexts{"3", "9.999", ""}},
      {"CR LF line end", "pkts 5 per 0.0123 snr 21.7 db, rate: 8MBd/6bpb/ Mask1\r\n",
       DiagResultTexts{"21.70", "0.012", "8MBd/6bpb/Mask1"}},
      {"a line cut at 199 characters", longLine, DiagResultTexts{"35.20", "0.5", "ABCD"}},
      {"no keyword", "per 0.5 snr 35.2 db, rate: AB CD\n", std::nullopt},
      {"empty file", "", std::nullopt},
      {"the result on the second line", "\npkts 10000 per 0.5 snr 35.2 db, rate: AB CD\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.lines.clear();
    ui.messages.clear();
    Result("snr.tmp", c.content);

    const auto shown = Run();

    // A failure here returns the cleared texts rather than no value, because the fields were
    // already cleared before the line test started.
    EXPECT_EQ(shown, c.shown.value_or(ClearedDiagResults));
    if (c.shown) {
      EXPECT_EQ(log.lines, FullLog);
      EXPECT_TRUE(ui.messages.empty());
    } else {
      Lines expected(FullLog.begin(), FullLog.end() - 1);
      expected.push_back("Err: can't get SNR ,PER and PE.");
      EXPECT_EQ(log.lines, expected);
      EXPECT_EQ(MessageTexts(), Lines{"Err: Diagnose fail."});
    }
  }
}

TEST_F(DiagnoseTest, UnansweredProbeKeepsTheFields) {
  // Replaces the answering probe from SetUp. The exit code 1 ends the run before the clearing
  // callback, so the fields keep their old texts.
  Tool("read.exe", "", 1);
  EXPECT_EQ(Run(), std::nullopt);
  EXPECT_EQ(log.lines, (Lines{"connect to A target(local):", "Err: can't connect to A target(local)"}));
  EXPECT_EQ(MessageTexts(), Lines{"Err: Can't connect to 02-A7-3C-00-00-01"});
  EXPECT_FALSE(Ran("per_test.bat"));
  EXPECT_TRUE(earlyTexts.empty());
}

TEST_F(DiagnoseTest, KernelGoneAfterTheProbe) {
  // The probe renames its own folder and still reports success. Kernel thus exists when the probe
  // starts and is gone when Diagnose changes into it, after the fields were cleared.
  WriteScript(Kernel() / "read.exe", "#!/bin/bash\nmv \"$(dirname \"$0\")\" \"$(dirname \"$0\").gone\"\nexit 0\n");
  EXPECT_EQ(Run(), ClearedDiagResults);
  EXPECT_EQ(log.lines, (Lines{"connect to A target(local):", "ok", "change directory to kernel:",
                              "Err: can't change directory to kernel"}));
  EXPECT_EQ(MessageTexts(), Lines{"Err: Can't change directory to " + Kernel().string()});
}

TEST_F(DiagnoseTest, MissingLineTestNeverReadsAnOldResult) {
  std::filesystem::remove(Kernel() / "per_test.bat");
  // This old file would parse into a complete result, so the cleared texts show that it was
  // deleted before the line test was tried. The log still has "ok" for running the tool; the
  // failure appears in the log only when snr.tmp is opened.
  WriteFile(Kernel() / "snr.tmp", "pkts 10000 per 0.5 snr 35.2 db, rate: AB CD\n");

  EXPECT_EQ(Run(), ClearedDiagResults);

  EXPECT_EQ(log.lines, (Lines{"connect to A target(local):", "ok", "change directory to kernel:", "ok",
                              "run the cert.exe:", "ok", "leave kernel directory:", "ok", "check Kernel\\snr.tmp:",
                              "Err: can't open Kernel\\snr.tmp"}));
  EXPECT_EQ(MessageTexts(), (Lines{"Err: Can't find per_test.bat", "Err: Diagnose fail."}));
}

TEST_F(DiagnoseTest, RefusedPeSettingRunsNothing) {
  // With the 9-character address the fixed part of the arguments takes 58 characters, which leaves
  // 41 for the setting under the limit of 99. The 42 digits are one too many.
  for (const std::string& setting : Lines{"255 & del x", "", std::string(42, '1')}) {
    SCOPED_TRACE(setting);
    ui.messages.clear();
    EXPECT_EQ(Run(setting), std::nullopt);
    ASSERT_EQ(MessageTexts().size(), 1u);
  }
  // Tools, log and early texts are not cleared in the loop, so these checks cover all three
  // settings: a refused one does not even start the probe.
  EXPECT_TRUE(ui.startedTools.empty());
  EXPECT_TRUE(log.lines.empty());
  EXPECT_TRUE(earlyTexts.empty());
}

}  // namespace
}  // namespace quillex
