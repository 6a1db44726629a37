// quillex-cli survey and monitor on the simulated network: a JSON line per test with its
// numbers as numbers, the summary, the exit status, the samples kept when Ctrl+C stops a
// monitor, the PDF report, and the usage errors.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "DemoFolder.h"
#include "cli/Cli.h"
#include "diag/SamplesFile.h"
#include "support/CliRun.h"
#include "support/FakeNetworkPort.h"
#include "support/TestSupport.h"

namespace quillex::cli {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs quillex-cli commands in the test process against a fake network and a fresh demo folder,
// then checks the printed text, the exit status and the files left behind. Run hands the out and
// err strings to RunCliIn, and the checks read them once it returns. The constructor sets up the
// adapter that the commands name with --interface and points the user folder at a temporary one
// before a test body starts. The monitor tests also follow the samples_file path in the summary
// and compare that file with the records printed.
class CliLineTest : public ::testing::Test {
 protected:
  CliLineTest() {
    network.AddDevice("eth0", "Bench adapter");
    network.SetAdapter("eth0", false, "192.0.2.2");
    test::SetUserFolder(userFolder.path());
  }
  int Run(std::vector<std::string> args) { return test::RunCliIn(demo.path(), std::move(args), network, out, err); }

  test::TempDir userFolder;
  test::DemoFolder demo;
  test::FakeNetworkPort network;
  std::string out, err;
};

TEST_F(CliLineTest, SurveyPrintsAJsonLinePerStationAndASummary) {
  ASSERT_EQ(Run({"--json", "survey", "--interface", "eth0"}), ExitOk) << err << out;
  const auto records = test::JsonLines(out);
  ASSERT_EQ(records.size(), 8u) << out;
  EXPECT_EQ(records[0]["type"], "stations");
  EXPECT_EQ(records[0]["stations"].size(), 6u);
  const json& poor = records[5];
  EXPECT_EQ(poor["type"], "test");
  EXPECT_EQ(poor["station"], "02-A7-3C-00-00-05");
  ASSERT_TRUE(poor["snr"].is_number_float()) << poor.dump();
  EXPECT_NEAR(poor["snr"].get<double>(), 9.2, 1e-5);
  EXPECT_NEAR(poor["per"].get<double>(), 0.18, 1e-6);
  // As the tool wrote them, not the single-precision values widened (9.19999980926514).
  EXPECT_NE(poor.dump().find("\"snr\":9.2,"), std::string::npos) << poor.dump();
  EXPECT_NE(poor.dump().find("\"per\":0.18,"), std::string::npos) << poor.dump();
  EXPECT_EQ(poor["quality"], "poor");
  EXPECT_TRUE(poor["seconds"].is_number());
  const json& summary = records.back();
  EXPECT_EQ(summary["type"], "summary");
  EXPECT_EQ(summary["good"], 4);
  EXPECT_EQ(summary["marginal"], 1);
  EXPECT_EQ(summary["poor"], 1);
  EXPECT_EQ(summary["failed"], 0);
  EXPECT_EQ(summary["command"], "survey");

  // As text: a line per station, then the worst first (the poor station's second test).
  ASSERT_EQ(Run({"survey", "--interface", "eth0"}), ExitOk) << err;
  EXPECT_NE(out.find("02-A7-3C-00-00-05  SNR 8.4 dB  PER 0.24  PE 4MBd/2bpb/Mask1  poor"), std::string::npos) << out;
  EXPECT_NE(out.find("worst first:\n  02-A7-3C-00-00-05"), std::string::npos) << out;
}

TEST_F(CliLineTest, MonitorKeepsEveryTestAndEndsWithOneWhenATestFailed) {
  ASSERT_EQ(Run({"--json", "monitor", "--interface", "eth0", "--mac", "02-A7-3C-00-00-00", "--remote",
                 "02-A7-3C-00-00-06", "--count", "12"}),
            ExitFailed)
      << err;
  const auto records = test::JsonLines(out);
  ASSERT_EQ(records.size(), 13u) << out;
  EXPECT_EQ(records[8]["verdict"], "failed");
  EXPECT_TRUE(records[8]["snr"].is_null());
  EXPECT_NE(records[8]["decided_by"].get<std::string>().find("Err: can't open Kernel\\snr.tmp"), std::string::npos);
  EXPECT_EQ(records[2]["quality"], "marginal");
  EXPECT_EQ(records[11]["number"], 12);
  const json& summary = records.back();
  EXPECT_EQ(summary["tests"], 12);
  EXPECT_EQ(summary["failures"], 2);
  EXPECT_NEAR(summary["snr"]["min"].get<double>(), 11.8, 1e-5);
  // Seconds come to the millisecond, not with the clock's noise (3.213856517000001).
  for (const json* record : {&records[0], &records[8], &summary}) {
    for (const char* key : {"seconds", "seconds_below_good", "seconds_poor_or_failed"}) {
      if (!record->contains(key)) continue;
      const double seconds = (*record)[key].get<double>();
      EXPECT_EQ(seconds, std::round(seconds * 1000.0) / 1000.0) << key << " " << record->dump();
    }
  }
  std::string error;
  const auto read = ReadSamplesFile(fs::path(summary["samples_file"].get<std::string>()), error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->samples.size(), 12u);
}

// Ctrl+C while tests run: the monitor ends after the running test, prints its summary,
// and the samples file holds every test it reported.
TEST_F(CliLineTest, InterruptStopsAfterTheRunningTestAndKeepsTheSamples) {
  std::atomic<bool> done{false};
  // Run blocks until the monitor ends, so Ctrl+C has to come from a second thread.
  std::thread interrupter([&] {
    const auto reports = demo.path() / "Reports";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Waits for the first row of the samples file (its header, then a row), then presses
    // Ctrl+C; after a minute without one it presses it anyway, so the monitor ends.
    const auto hasRow = [&] {
      // Reports may not exist yet. With the error code the iterator is then simply empty and the
      // answer is false; the throwing form would end the whole test program from this thread.
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(reports, ec)) {
        const std::string text = test::ReadFile(entry.path());
        // The inner find gives the end of the header, + 2 steps over its "\r\n", and the outer
        // find wants a second line end, so a half-written row does not count. With no line end at
        // all, npos + 2 wraps round to 1 and the outer find fails as well.
        if (entry.path().filename().string().starts_with("line-monitor-") &&
            text.find("\r\n", text.find("\r\n") + 2) != std::string::npos)
          return true;
      }
      return false;
    };
    while (!done && std::chrono::steady_clock::now() < deadline && !hasRow())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::raise(SIGINT);
  });
  // Neither --count nor --for is given, so the run relies on the signal to end it.
  const int status = Run({"--json", "monitor", "--interface", "eth0", "--mac", "02-A7-3C-00-00-00", "--remote",
                          "02-A7-3C-00-00-01"});
  done = true;
  // Joined before the first ASSERT: a failed ASSERT returns from the test, and destroying a thread
  // that is still joinable terminates the program.
  interrupter.join();
  EXPECT_EQ(status, ExitOk) << err;
  const auto records = test::JsonLines(out);
  // How many tests finish before the signal depends on timing, so the counts below are compared
  // with each other and not with a fixed number.
  ASSERT_GE(records.size(), 2u);
  const json& summary = records.back();
  EXPECT_EQ(summary["type"], "summary");
  EXPECT_EQ(summary["stopped"], true);
  EXPECT_EQ(summary["tests"].get<std::size_t>(), records.size() - 1);
  std::string error;
  const auto read = ReadSamplesFile(fs::path(summary["samples_file"].get<std::string>()), error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->samples.size(), records.size() - 1);
}

// What a PDF viewer needs to open the file: the header, a page, the end; its title names
// the A target (the page's text is compressed, so the title is what can be read here).
void ExpectPdfReport(const fs::path& file, const std::string& title) {
  const std::string pdf = test::ReadFile(file);
  ASSERT_TRUE(pdf.starts_with("%PDF-1.")) << pdf.substr(0, 16);
  EXPECT_NE(pdf.find("/Type /Page\n"), std::string::npos);
  EXPECT_NE(pdf.find("startxref"), std::string::npos);
  EXPECT_NE(pdf.rfind("%%EOF"), std::string::npos);
  EXPECT_GT(pdf.size() - pdf.rfind("%%EOF"), 4u);
  std::string utf16 = "\xFE\xFF";  // the title as the writer keeps it
  for (const char c : title) utf16 += std::string{'\0', c};
  EXPECT_NE(pdf.find(utf16), std::string::npos) << "no title " << title;
}

TEST_F(CliLineTest, SurveyAndMonitorWriteTheReport) {
  test::TempDir reports;
  const fs::path survey = reports.path() / "survey.pdf";
  ASSERT_EQ(Run({"survey", "--interface", "eth0", "--report", PathText(survey)}), ExitOk) << err;
  ExpectPdfReport(survey, "Line Survey, A target 02-A7-3C-00-00-00");
  EXPECT_NE(out.find("Report: " + PathText(survey) + "\n"), std::string::npos) << out;

  const fs::path monitor = reports.path() / "monitor.pdf";
  ASSERT_EQ(Run({"--json", "monitor", "--interface", "eth0", "--mac", "02-A7-3C-00-00-00", "--remote",
                 "02-A7-3C-00-00-01", "--count", "2", "--report", PathText(monitor)}),
            ExitOk)
      << err;
  ExpectPdfReport(monitor, "Line Monitor, A target 02-A7-3C-00-00-00");
  const auto records = test::JsonLines(out);
  ASSERT_EQ(records.size(), 4u) << out;
  EXPECT_EQ(records[2]["type"], "summary");
  EXPECT_EQ(records[3]["type"], "report");
  EXPECT_EQ(records[3]["verdict"], "ok");
  EXPECT_EQ(records[3]["file"], PathText(monitor));
}

// The report's place is taken by a folder while the monitor runs: the monitor ends with 1
// and says why, and the samples file keeps every test.
TEST_F(CliLineTest, AReportThatCannotBeWrittenFailsAndKeepsTheSamples) {
  test::TempDir reports;
  const fs::path report = reports.path() / "monitor.pdf";
  std::atomic<bool> done{false};
  std::thread blocker([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    const auto hasRow = [&] {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(demo.path() / "Reports", ec)) {
        const std::string text = test::ReadFile(entry.path());
        if (text.find("\r\n", text.find("\r\n") + 2) != std::string::npos) return true;
      }
      return false;
    };
    while (!done && std::chrono::steady_clock::now() < deadline && !hasRow())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    fs::create_directory(report);
    std::raise(SIGINT);
  });
  const int status = Run({"--json", "monitor", "--interface", "eth0", "--mac", "02-A7-3C-00-00-00", "--remote",
                          "02-A7-3C-00-00-01", "--report", PathText(report)});
  done = true;
  blocker.join();
  EXPECT_EQ(status, ExitFailed) << err;
  // The summary, the box that says why, the report's record.
  const auto records = test::JsonLines(out);
  ASSERT_GE(records.size(), 4u) << out;
  const json& summary = records[records.size() - 3];
  ASSERT_EQ(summary["type"], "summary") << out;
  const json& box = records[records.size() - 2];
  EXPECT_EQ(box["type"], "box");
  EXPECT_TRUE(box["text"].get<std::string>().starts_with("Can't save the report to " + PathText(report) + ": "))
      << box.dump();
  EXPECT_EQ(records.back()["type"], "report");
  EXPECT_EQ(records.back()["verdict"], "failed");
  std::string error;
  const auto read = ReadSamplesFile(fs::path(summary["samples_file"].get<std::string>()), error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->samples.size(), summary["tests"].get<std::size_t>());
  EXPECT_GE(read->samples.size(), 1u);
}

// A survey whose A target does not answer has no station to report: the report asked for
// is said not to be written, in both modes, and nothing is left in its place.
TEST_F(CliLineTest, ASurveyWithoutStationsSaysItsReportIsNotWritten) {
  demo.EditNetwork([](json& net) { test::DemoFolder::TargetA(net)["faults"] = {{"no_answer", true}}; });
  test::TempDir reports;
  const fs::path report = reports.path() / "survey.pdf";
  ASSERT_EQ(Run({"survey", "--interface", "eth0", "--report", PathText(report)}), ExitFailed);
  EXPECT_NE(err.find("Error: Can't save the report to " + PathText(report) + ": no station was tested"), std::string::npos)
      << err;
  ASSERT_EQ(Run({"--json", "survey", "--interface", "eth0", "--report", PathText(report)}), ExitFailed);
  const auto records = test::JsonLines(out);
  ASSERT_FALSE(records.empty()) << out;
  EXPECT_EQ(records.back()["type"], "report");
  EXPECT_EQ(records.back()["verdict"], "failed");
  EXPECT_EQ(records.back()["decided_by"], "no station was tested");
  EXPECT_FALSE(fs::exists(report));
}

TEST_F(CliLineTest, BadOptionsAreUsageErrors) {
  const std::vector<std::string> monitor{"monitor", "--interface", "eth0", "--mac", "02-A7-3C-00-00-00"};
  struct Case {
    std::vector<std::string> extra;
    const char* message;
  };
  const Case cases[] = {
      {{"--remote", "02-A7-3C-00-00-01", "--count", "3", "--for", "10m"}, "excludes"},
      {{"--remote", "02-A7-3C-00-00-01", "--for", "5x"}, "--for: '5x' is not a duration"},
      {{"--remote", "02-A7-3C-00-00-01", "--count", "0"}, "--count"},
      {{"--remote", "02-A7-3C-00-00-00"}, "not the A target"},
      {{"--remote", "02-A7-3C"}, "--remote"},
      {{"--remote", "02-A7-3C-00-00-01", "--report", "no-such-folder/line.pdf"}, "--report: the folder"},
      {{"--remote", "02-A7-3C-00-00-01", "--report", "."}, "is a folder"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = monitor;
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(Run(args), ExitUsage) << c.message;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
  EXPECT_FALSE(fs::exists(demo.path() / "Reports"));  // nothing ran
}

}  // namespace
}  // namespace quillex::cli
