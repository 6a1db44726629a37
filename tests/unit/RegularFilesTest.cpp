// Every family of files the program reads or appends to, against what is not a small
// regular file where it belongs: a FIFO (nobody ever writes to it, so a reader that waits
// hangs for good), a link to /dev/zero (endless), and a huge sparse file. Each is refused
// at once with its reason, or read only up to its family's bound; a test that hangs here
// is the fault.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/ResultFiles.h"
#include "diag/SamplesFile.h"
#include "jobs/JobRun.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "support/TestSupport.h"
#include "upgrade/ParamFiles.h"

namespace quillex {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RecordingUi;
using test::TempDir;

// Each kind of file defeats a different careless reader. Opening a FIFO that has no writer blocks,
// a read from the device never comes to an end, and the huge file passes a check for a regular
// file, so only a limit on size or on bytes read stops it. Place puts one of them where a Family
// expects its file, the family's run sums up in a string what the reader made of it, and the table
// of cases names a part which that string must hold.
enum class Fault { Fifo, DevZero, Huge };

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::Fifo: return "a FIFO";
    case Fault::DevZero: return "a link to /dev/zero";
    case Fault::Huge: return "an 8 GiB file";
  }
  // Reached only by a value outside the three enumerators; without it the function would run off
  // its end.
  return "";
}

// Returns void because the ASSERT macros leave the function they stand in with a plain return. A
// failed one ends Place, not the test that called it.
void Place(Fault fault, const fs::path& path) {
  // Neither mkfifo nor create_symlink makes missing parent folders, so Kernel, Tool or Reports has
  // to exist first.
  fs::create_directories(path.parent_path());
  switch (fault) {
    case Fault::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
    case Fault::DevZero: fs::create_symlink("/dev/zero", path); break;
    case Fault::Huge:
      // truncate changes only a file that exists, so the one byte is written first. The LL in the
      // next line keeps the shift in 64 bits: 8 << 30 is 8,589,934,592, too much for a 32-bit int.
      test::WriteFile(path, "x");
      ASSERT_EQ(::truncate(path.c_str(), 8LL << 30), 0);  // "x", then zeros: sparse, no disk used
      break;
  }
}

// The name is also the key by which the cases below find their family, so the two spellings must
// agree.
struct Family {
  const char* name;
  fs::path where;  // under the folder
  // Runs the reader with the fault in place; what it said or read, for the expectations.
  std::function<std::string(const fs::path& appDir)> run;
};

TEST(RegularFilesTest, EveryReaderRefusesOrBoundsWhatIsNotASmallRegularFile) {
  const Family families[] = {
      {"a result file's first line", "Kernel/verinfo.txt",
       [](const fs::path& appDir) {
         // A file that was refused and a line that is merely empty stay apart: the first gives
         // "cannot be opened", the second "read 0".
         const auto line = ReadFirstLine(appDir / "Kernel/verinfo.txt", 40);
         return line ? "read " + std::to_string(line->size()) : std::string("cannot be opened");
       }},
      {"a result file's start", "Kernel/get_stations.tmp",
       [](const fs::path& appDir) {
         // No limit is passed here, so the 65536 bytes expected of the 8 GiB file are the
         // function's own bound.
         const auto text = ReadTextPrefix(appDir / "Kernel/get_stations.tmp");
         return text ? "read " + std::to_string(text->size()) : std::string("cannot be opened");
       }},
      {"the stored parameter file", "Tool/prm_Quillex5.dat",
       [](const fs::path& appDir) {
         RecordingUi ui;
         AppContext ctx(ui, appDir);
         // The "?" is part of no expected text, so a success, or any count other than one message
         // and one reason, fails the case. The check also has to come before both lists are
         // indexed with 0.
         if (PrepareParamFiles(ctx) || ui.messages.size() != 1 || ui.reasons.size() != 1) return std::string("?");
         return ui.messages[0].text + " | " + ui.reasons[0];
       }},
      {"the pending job records", "Reports/jobs.pending.csv",
       [](const fs::path& appDir) {
         RecordingUi ui;
         AppContext ctx(ui, appDir);
         JobLog jobs(FrontEnd::CommandLine);
         jobs.SetUserFolder({});
         jobs.SetBusyWait(std::chrono::milliseconds(0));
         JobRun job(jobs, ctx, "Get Version", "eth0", nullptr);
         const auto note = job.Finish({Verdict::Ok, "box", "v1", "dev"});
         // The fault sits on the pending file, so the record is looked for in the other one. "v1"
         // is the version given to Finish, and the commas around it match it as a whole field.
         const bool recorded = ReadFile(JobsFilePath(appDir)).find(",v1,") != std::string::npos;
         return std::string(recorded ? "recorded" : "not recorded") + " | " + note.value_or("");
       }},
      {"the job records", "Reports/jobs.csv",
       [](const fs::path& appDir) {
         RecordingUi ui;
         AppContext ctx(ui, appDir);
         JobLog jobs(FrontEnd::CommandLine);
         jobs.SetUserFolder({});
         jobs.SetBusyWait(std::chrono::milliseconds(0));
         JobRun job(jobs, ctx, "Get Version", "eth0", nullptr);
         const auto note = job.Finish({Verdict::Ok, "box", "v1", "dev"});
         // The mirror image of the family above: here the fault sits on the main job file, so the
         // pending file is the one searched.
         const bool kept = ReadFile(PendingJobsPath(appDir)).find(",v1,") != std::string::npos;
         return std::string(kept ? "kept aside" : "not kept") + " | " + note.value_or("");
       }},
      {"a line monitor's samples", "Reports/line-monitor.csv",
       [](const fs::path& appDir) {
         std::string error;
         const auto read = ReadSamplesFile(appDir / "Reports/line-monitor.csv", error);
         // On failure the text that the reader put in error becomes the result, so the cases can
         // check its wording.
         return read ? "read " + std::to_string(read->samples.size()) : error;
       }},
      {"the lock holder's name", "Kernel/.quillex.lock",
       [](const fs::path& appDir) {
         // A reader that merely stopped at its bound would give "read 256" for /dev/zero. The
         // expected "read 0" therefore shows that the device was refused, not cut short.
         return "read " + std::to_string(platform::ReadSmallFile(appDir / "Kernel/.quillex.lock", 256).size());
       }},
  };
  // Each row checks one fragment. A pair of family and fault stands twice where two parts of the
  // same message matter, and each row runs the reader anew.
  const struct {
    const char* family;
    Fault fault;
    std::string said;  // a part of what the reader said or read
  } cases[] = {
      {"a result file's first line", Fault::Fifo, "cannot be opened"},
      {"a result file's first line", Fault::DevZero, "cannot be opened"},
      {"a result file's first line", Fault::Huge, "read 1"},  // a NUL ends the line
      {"a result file's start", Fault::Fifo, "cannot be opened"},
      {"a result file's start", Fault::DevZero, "cannot be opened"},
      {"a result file's start", Fault::Huge, "read 65536"},
      {"the stored parameter file", Fault::Fifo, "Can't open <folder>/Tool/prm_Quillex5.dat | "},
      {"the stored parameter file", Fault::Fifo, "not a regular file: a FIFO"},
      {"the stored parameter file", Fault::DevZero, "not a regular file: a device"},
      {"the stored parameter file", Fault::Huge, "is larger than 16 MiB"},
      {"the pending job records", Fault::Fifo, "recorded | "},
      {"the pending job records", Fault::Fifo, "jobs.pending.csv was left as it is (not a regular file: a FIFO)"},
      {"the pending job records", Fault::DevZero, "was left as it is (not a regular file: a symbolic link)"},
      {"the pending job records", Fault::Huge, "was left as it is (it is over 16 MiB"},
      {"the job records", Fault::Fifo, "kept aside | The job record of this Get Version is not in"},
      {"the job records", Fault::Fifo, "(not a regular file: a FIFO)"},
      {"the job records", Fault::DevZero, "(not a regular file: a symbolic link)"},
      {"a line monitor's samples", Fault::Fifo, "Can't open <folder>/Reports/line-monitor.csv: it is not a file."},
      {"a line monitor's samples", Fault::DevZero, ": it is not a file."},
      {"a line monitor's samples", Fault::Huge, ": it is larger than a samples file can be."},
      {"the lock holder's name", Fault::Fifo, "read 0"},
      {"the lock holder's name", Fault::DevZero, "read 0"},
  };
  for (const auto& c : cases) {
    const Family* family = nullptr;
    for (const Family& f : families) {
      // The std::string makes this a comparison of text; two const char pointers would be compared
      // by address.
      if (std::string(f.name) == c.family) family = &f;
    }
    // A family name misspelt in the cases ends the test here, before the null pointer is used.
    ASSERT_NE(family, nullptr) << c.family;
    SCOPED_TRACE(std::string(c.family) + ", " + FaultName(c.fault));
    // Every row gets a fresh folder, since mkfifo and create_symlink fail when the path already
    // exists.
    TempDir dir;
    Place(c.fault, dir.path() / family->where);
    std::string said = family->run(dir.path());
    // The temporary path differs from run to run, so it is replaced by a fixed word that the cases
    // can quote: <path>/Tool/prm_Quillex5.dat becomes <folder>/Tool/prm_Quillex5.dat. The loop
    // ends because the replacement does not contain the path it searches for.
    for (std::size_t at; (at = said.find(dir.path().string())) != std::string::npos;)
      said.replace(at, dir.path().string().size(), "<folder>");
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace quillex
