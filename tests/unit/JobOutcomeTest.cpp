// What a job record says of a whole command run against tiny stand-in tools: the verdict,
// what decided it, the device information before and after a flash, the mismatch answer,
// a Diagnose's results, and seconds that leave out the time boxes stood open.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "FakeKernel.h"
#include "diag/Diagnose.h"
#include "jobs/JobRun.h"
#include "support/TestSupport.h"
#include "upgrade/Download.h"
#include "upgrade/Scrambler.h"

namespace quillex {
namespace {

using namespace std::chrono_literals;
using test::WriteFile;
using test::WriteScript;

// A front end that keeps a CommandTrail, stops program_flash.bat when asked to, and
// whose boxes each stand open for five seconds on the clock the job run reads.
class BoxTimingUi : public test::RecordingUi {
 public:
  void ShowMessage(const std::string& text, const std::string& caption, BoxIcon icon) override {
    RecordingUi::ShowMessage(text, caption, icon);
    StandOpen();
  }
  // Only a "no" is noted in the trail; a "yes" to the mismatch question shows up in the record as
  // "overridden".
  bool AskYesNo(const std::string& text, const std::string& caption) override {
    const bool answer = RecordingUi::AskYesNo(text, caption);
    if (!answer) trail.NoteRefusal();
    StandOpen();
    return answer;
  }
  // Stays false until program_flash.bat is the tool started last, so the tools before it run to
  // their end and the stop hits the flash alone.
  bool ToolStopRequested() override {
    return stopFlash && !startedTools.empty() && startedTools.back() == "program_flash.bat";
  }
  CommandTrail* Trail() override { return &trail; }

  CommandTrail trail;
  // Only StandOpen moves this clock. The real running time of the scripts never reaches it, which
  // keeps the expected seconds exact.
  std::chrono::steady_clock::time_point now{};
  bool stopFlash = false;

 private:
  // The clock and the trail's box time must grow by the same amount, since the job's seconds are
  // expected to be the elapsed time less the box time. With one box that is 5 - 5 = 0.
  void StandOpen() {
    now += 5s;
    trail.AddBoxTime(5s);
  }
};

// The two texts differ only in the number after "#": 1.0 passes the hardware check, 2.0 leads to
// the question.
const std::string Match = "dev=Quillex5 mac=02:A7:3C:00:00:00 hw=Phone 4-20 #1.0 pin=4 lines=1";
const std::string OtherHardware = "dev=Quillex5 mac=02:A7:3C:00:00:00 hw=Phone 4-20 #2.0 pin=4 lines=1";

class JobOutcomeTest : public ::testing::Test {
 protected:
  JobOutcomeTest() {
    ctx.CurrentIp = "192.0.2.2";
    ctx.UpgradeMac = Mac{{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x00}};
    // The parameter file is stored in scrambled form, so the plain text "m=1" with its line end is
    // scrambled in place before it is written.
    std::vector<std::uint8_t> params{'m', '=', '1', '\n'};
    ScrambleBuffer(params);
    WriteFile(dir.path() / "Tool" / "prm_Quillex5.dat", std::string(params.begin(), params.end()));
  }

  // The clock is handed over as a function that reads ui.now at the time of each call; a copied
  // value would stand still. It captures the fixture, so the job must not outlive the test.
  JobRun Job(const std::string& command, const Mac& target) {
    return JobRun(jobs, ctx, command, "sim0", &log, target, [this] { return ui.now; });
  }

  test::TempDir dir;
  BoxTimingUi ui;
  test::RecordingLog log;
  AppContext ctx{ui, dir.path()};
  JobLog jobs{FrontEnd::Window};
};

// The information after the flash is filled only when the download completed; a refused, stopped
// or failed run leaves it empty. The mismatch field is "no" when the check passed and empty when
// the configuration could not be read, so the two cases stay apart.
TEST_F(JobOutcomeTest, DownloadRecords) {
  struct Case {
    const char* name;
    test::FakeTarget target;
    bool answerYes;
    bool stopFlash;
    std::string verdict;
    std::string mismatch;
    std::string before;
    std::string after;
    std::string decidedBy;
  };
  const std::string complete = "Upgrade complete. Current Version is " + std::string(BuildFirmwareId);
  const Case cases[] = {
      {"success", {.devinf = Match}, false, false, "ok", "no", Match, Match, complete},
      {"mismatch refused", {.devinf = OtherHardware}, false, false, "refused", "refused", OtherHardware, "",
       "HW doesn't match, upgrade failed."},
      {"mismatch overridden", {.devinf = OtherHardware}, true, false, "ok", "overridden", OtherHardware,
       OtherHardware, complete},
      {"flash stopped", {.devinf = Match}, false, true, "stopped", "no", Match, "",
       "program_flash.bat stopped by you after 0 s"},
      {"flash failed", {.flashExit = -105, .devinf = Match}, false, false, "failed", "no", Match, "",
       "Err: flash programming failed."},
      // The hardware check logs nothing: its reason follows the box's text.
      {"configuration unreadable", {.devinf = Match}, false, false, "failed", "", "", "",
       "HW doesn't match, upgrade failed. get_devinf.bat ended with 0 but left no get_devinf.tmp."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed before each row because some rows replace a script, and that replacement must not
    // reach the next one.
    std::filesystem::remove_all(dir.path() / "Kernel");
    test::InstallKernel(dir.path(), c.target);
    // The script sleeps far longer than the test should take, so it is the stop request that ends
    // it.
    if (c.stopFlash) WriteScript(dir.path() / "Kernel" / "program_flash.bat", "#!/bin/bash\nsleep 30\n");
    if (std::string(c.name) == "configuration unreadable") {
      WriteScript(dir.path() / "Kernel" / "get_devinf.bat", "#!/bin/bash\nexit 0\n");
    }
    ui.yesNoAnswer = c.answerYes;
    ui.stopFlash = c.stopFlash;
    // The trail belongs to the fixture and would carry a refusal and its box time from one row
    // into the next.
    ui.trail.Reset();

    JobRun job = Job("Download", ctx.UpgradeMac);
    // The record is read only after Finish, which takes the outcome the download returned.
    job.Finish(DownloadFirmware(ctx, &job));

    const JobRecord& record = job.record();
    EXPECT_EQ(VerdictWord(record.verdict), c.verdict);
    EXPECT_EQ(record.mismatch, c.mismatch);
    EXPECT_EQ(record.deviceInfoBefore, c.before);
    EXPECT_EQ(record.deviceInfo, c.after);
    EXPECT_EQ(record.decidedBy, c.decidedBy);
    // Every box stood open five seconds on the job's clock, and nothing else took time.
    EXPECT_GE(ui.trail.BoxTime(), 5s);
    // Fails if box time is counted as work: each box moves the clock by five seconds and adds the
    // same five to the trail.
    EXPECT_EQ(record.seconds, 0.0);
  }
}

// The job gets its target as an argument, here the local MAC. The Upgrade tab's address ends in
// 09, so a record that took it from there would be noticed.
TEST_F(JobOutcomeTest, ADiagnoseRecordsItsResultsAndItsATarget) {
  const auto kernel = dir.path() / "Kernel";
  WriteScript(kernel / "read.exe", "#!/bin/bash\nexit 0\n");
  ctx.LocalMac = Mac{{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x00}};
  ctx.RemoteMac = Mac{{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x01}};
  ctx.UpgradeMac = Mac{{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x09}};  // the Upgrade tab's: not this job's

  struct Case {
    const char* name;
    std::string line;  // what per_test.bat writes to snr.tmp
    std::string verdict;
    std::string snr, per, pe;
    std::string decidedBy;
  };
  // The values do not all reach the record as the tool wrote them: 35.2 becomes "35.20" with two
  // decimals, 0.5 stays as it is, and the two parts "AB CD" are joined to "ABCD". An error line
  // leaves all three empty and fails the job.
  const Case cases[] = {
      {"result", "pkts 10000 per 0.5 snr 35.2 db, rate: AB CD", "ok", "35.20", "0.5", "ABCD", ""},
      {"no result", "ERROR no answer", "failed", "", "", "", "Err: can't get SNR ,PER and PE."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteScript(kernel / "per_test.bat", "#!/bin/bash\necho '" + c.line + "' > snr.tmp\n");
    ui.trail.Reset();
    JobRun job = Job("Diagnose", ctx.LocalMac);
    CommandOutcome outcome;
    // The outcome comes back through the last argument, unlike the download's return value, and
    // has to be filled before Finish is given it.
    Diagnose(ctx, "255", ".", &job, {}, &outcome);
    job.Finish(outcome);

    const JobRecord& record = job.record();
    EXPECT_EQ(record.command, "Diagnose");
    EXPECT_EQ(record.targetMac, "02-A7-3C-00-00-00");
    EXPECT_EQ(VerdictWord(record.verdict), c.verdict);
    EXPECT_EQ(record.snr, c.snr);
    EXPECT_EQ(record.per, c.per);
    EXPECT_EQ(record.pe, c.pe);
    // An empty expectation means that the row does not check this field, not that the field must
    // be empty.
    if (!c.decidedBy.empty()) {
      EXPECT_EQ(record.decidedBy, c.decidedBy);
    }
    EXPECT_EQ(record.seconds, 0.0);
  }
}

}  // namespace
}  // namespace quillex
