// quillex-cli against the simulated network, for what it says: each fleet target reported
// with its own words, hints that name the command line's options, no made-up results
// from a failed diagnose, and JSON whose numbers are numbers and whose mistakes are JSON.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DemoFolder.h"
#include "cli/Cli.h"
#include "core/PathText.h"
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
using test::DemoFolder;
using test::ReadCsv;
using test::ReadFile;

class CliWordsTest : public ::testing::Test {
 protected:
  CliWordsTest() {
    network.AddDevice("eth0", "Bench adapter");
    network.SetAdapter("eth0", false, "192.0.2.2");
  }

  int Run(std::vector<std::string> args) { return test::RunCliIn(demo.path(), std::move(args), network, out, err); }

  void Fault(const std::string& mac, const json& faults) {
    demo.EditNetwork([&](json& net) { TargetNamed(net, mac)["faults"] = faults; });
  }

  std::vector<test::CsvRow> Records() const {
    auto csv = ReadCsv(ReadFile(demo.path() / "Reports" / "jobs.csv"));
    csv.erase(csv.begin());
    return csv;
  }

  DemoFolder demo;
  test::FakeNetworkPort network;
  std::string out;
  std::string err;
};

// The second target's device queries fail: nothing of the first target may show in its
// lines or its record, and its hint is about the target, not about a refused question.
TEST_F(CliWordsTest, EachFleetTargetStartsClean) {
  Fault("02:A7:3C:00:00:01", {{"result", {{"get_devinf.bat", "missing"}, {"get_device_type.bat", "missing"}}}});
  // A release whose version line shows the device type and information known so far.
  demo.EditNetwork([](json& net) { TargetNamed(net, "02:A7:3C:00:00:01")["version"] = "1.7.1 Mar 30 2006 06:31:26"; });
  EXPECT_EQ(Run({"--json", "download", "--interface", "eth0", "--mac", "02-A7-3C-00-00-00", "--mac",
                 "02-A7-3C-00-00-01", "--mac", "02-A7-3C-00-00-02"}),
            ExitFailed);

  bool sawBox = false;
  for (const json& record : JsonLines(out)) {
    if (record.value("target", "") != "02-A7-3C-00-00-01") continue;
    EXPECT_EQ(record.dump().find("02:A7:3C:00:00:00"), std::string::npos) << record.dump();
    if (record["type"] == "box" && record["text"] == "HW doesn't match, upgrade failed.") {
      sawBox = true;
      const std::string hint = record["hint"].get<std::string>();
      EXPECT_TRUE(hint.starts_with("decided by \"get_devinf.bat")) << hint;
      EXPECT_EQ(hint.find("answered No"), std::string::npos) << hint;
    }
  }
  EXPECT_TRUE(sawBox) << out;

  const auto rows = Records();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1][6], "02-A7-3C-00-00-01");
  for (const std::size_t column : {9u, 12u}) {  // device information after, and before
    EXPECT_EQ(rows[1][column].find("02:A7:3C:00:00:00"), std::string::npos) << rows[1][column];
  }
  EXPECT_NE(rows[2][9].find("mac=02:A7:3C:00:00:02"), std::string::npos) << rows[2][9];
  EXPECT_EQ(rows[0][13], "no");  // the hardware matched
  EXPECT_EQ(rows[1][13], "");    // ... and could not be read
}

TEST_F(CliWordsTest, AFailedDiagnosePrintsNoResults) {
  Fault("02:A7:3C:00:00:00", {{"result", {{"per_test.bat", "missing"}}}});
  const std::vector<std::string> args{"diagnose", "--interface", "eth0", "--mac", "02-A7-3C-00-00-00", "--remote",
                                      "02-A7-3C-00-00-01"};
  EXPECT_EQ(Run(args), ExitFailed);
  EXPECT_EQ(out.find("SNR"), std::string::npos) << out;
  EXPECT_EQ(out.find("PER:"), std::string::npos) << out;
  EXPECT_NE(err.find("Error: Err: Diagnose fail."), std::string::npos) << err;

  std::vector<std::string> jsonArgs = args;
  jsonArgs.insert(jsonArgs.begin(), "--json");
  EXPECT_EQ(Run(jsonArgs), ExitFailed);
  const json result = JsonLines(out).back();
  EXPECT_EQ(result["type"], "result");
  EXPECT_EQ(result["verdict"], "failed");
  for (const char* field : {"snr", "per", "pe"}) EXPECT_TRUE(result[field].is_null()) << result.dump();
  EXPECT_TRUE(result["seconds"].is_number());

  // Both runs are in the job records, with their own command name and no results.
  const auto rows = Records();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][3], "Diagnose");
  EXPECT_EQ(rows[0][6], "02-A7-3C-00-00-00");
  EXPECT_EQ(rows[0][10], "failed");
  EXPECT_EQ(rows[0][11], "Err: can't open Kernel\\snr.tmp");
  EXPECT_EQ(rows[0][15], "");
}

TEST_F(CliWordsTest, ASucceededDiagnoseIsRecordedWithItsResults) {
  EXPECT_EQ(Run({"diagnose", "--interface", "eth0", "--mac", "02-A7-3C-00-00-00", "--remote", "02-A7-3C-00-00-01"}),
            ExitOk)
      << err;
  EXPECT_NE(out.find("SNR: 35.20\n"), std::string::npos) << out;
  const auto rows = Records();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ((std::vector<std::string>{rows[0][3], rows[0][10], rows[0][15], rows[0][16], rows[0][17]}),
            (std::vector<std::string>{"Diagnose", "ok", "35.20", "0", "16MBd/8bpb/Mask2"}));
}

TEST_F(CliWordsTest, DiagnoseRefusesTheSameTargetAtBothEndsBeforeAnyToolRuns) {
  EXPECT_EQ(Run({"diagnose", "--interface", "eth0", "--mac", "02-A7-3C-00-00-00", "--remote", "02:a7:3c:00:00:00"}),
            ExitUsage);
  EXPECT_NE(err.find("--remote"), std::string::npos) << err;
  EXPECT_EQ(out, "");
  EXPECT_FALSE(fs::exists(demo.path() / "Kernel" / "snr.tmp"));
  EXPECT_FALSE(fs::exists(demo.path() / "Reports"));
}

TEST_F(CliWordsTest, JsonNumbersAreNumbersAndMistakesAreJson) {
  EXPECT_EQ(Run({"--json", "download", "--interface", "eth0", "--mac", "02-A7-3C-00-00-00"}), ExitOk) << err;
  const std::vector<json> downloaded = JsonLines(out);
  const json summary = downloaded.back();
  ASSERT_EQ(summary["type"], "summary");
  EXPECT_TRUE(summary["targets"][0]["seconds"].is_number()) << summary.dump();
  // A result's seconds come to the millisecond, as the line commands give them, not
  // with the clock's noise.
  const auto result =
      std::find_if(downloaded.begin(), downloaded.end(), [](const json& r) { return r["type"] == "result"; });
  ASSERT_NE(result, downloaded.end()) << out;
  const double seconds = (*result)["seconds"].get<double>();
  EXPECT_EQ(seconds, std::round(seconds * 1000.0) / 1000.0) << result->dump();

  EXPECT_EQ(Run({"--json", "stations", "--interface", "eth0"}), ExitOk) << err;
  const json stations = JsonLines(out).back();
  EXPECT_EQ(stations["target"], "02-A7-3C-00-00-00") << stations.dump();
  EXPECT_EQ(stations["local"], "02-A7-3C-00-00-00");

  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--json", "frobnicate"},
           {"--json", "diagnose", "--interface", "eth0", "--mac", "02-A7-3C-00-00-00", "--remote", "B"},
           {"--json", "diagnose", "--interface", "eth0", "--mac", "02-A7-3C-00-00-00", "--remote",
            "02-A7-3C-00-00-00"},
           {"--json", "version", "--interface", "eth9", "--mac", "02-A7-3C-00-00-00"}}) {
    EXPECT_EQ(Run(args), ExitUsage) << args.back();
    // The demo folder's one line of text comes first; the rest is JSON.
    std::string jsonErr = err;
    if (jsonErr.starts_with("quillex-cli: Demo:")) jsonErr.erase(0, jsonErr.find('\n') + 1);
    const auto records = JsonLines(jsonErr);
    ASSERT_EQ(records.size(), 1u) << err;
    EXPECT_EQ(records[0]["type"], "usage");
    EXPECT_EQ(records[0]["exit"], 2);
    EXPECT_FALSE(records[0]["error"].get<std::string>().empty());
    EXPECT_EQ(out, "");
  }
}

}  // namespace
}  // namespace quillex::cli
