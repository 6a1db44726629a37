// Keeping the job record of one command on one target. A front end holds one JobLog for
// its whole run and wraps each Get Version, Download or Diagnose in a JobRun:
//
//   JobRun job(jobs, ctx, "Download", interfaceText, logPane);
//   const CommandOutcome outcome = DownloadFirmware(ctx, &job);  // the run is the pane
//   if (const auto warning = job.Finish(outcome)) ...show it...
//
// Writing the record never changes the command's verdict, except that a failure in which
// Stop Tool ended a tool is recorded as stopped; a folder that cannot be written is
// reported once per run of the program. The seconds run from the JobRun's making to
// Finish, less the time the command's boxes stood open (the Ui's CommandTrail).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/AppContext.h"
#include "core/CommandOutcome.h"
#include "jobs/JobRecord.h"

namespace quillex {

class JobLog {
 public:
  explicit JobLog(FrontEnd frontEnd) : frontEnd_(frontEnd) {}

  FrontEnd frontEnd() const { return frontEnd_; }

  // The version last read from `mac` during this run of the program.
  std::optional<std::string> VersionSeen(const Mac& mac) const;
  void NoteVersion(const Mac& mac, const std::string& version);

  // Appends the record. The text to warn with when it could not be written and no
  // warning has been given yet in this run; nullopt otherwise.
  std::optional<std::string> Write(const std::filesystem::path& appDir, const JobRecord& record);

 private:
  FrontEnd frontEnd_;
  std::map<std::string, std::string> versions_;  // by MAC text
  bool warned_ = false;
};

// Also the log pane the command is given: lines go on to `pane` (when there is one),
// and the first "Err: " line is kept as what decided a failure.
class JobRun : public LogPane {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // Takes the target (UpgradeMac) and the PC address (CurrentIp) from `ctx`, which the
  // front end has filled already; the clock starts now.
  JobRun(JobLog& log, const AppContext& ctx, std::string command, std::string interfaceName, LogPane* pane);
  // The same for another target (a Diagnose's A target), with `clock` in place of the
  // steady clock when given.
  JobRun(JobLog& log, const AppContext& ctx, std::string command, std::string interfaceName, LogPane* pane,
         const Mac& target, Clock clock = {});

  void Append(const std::string& line) override;

  // What the target ran before the command; by default the version last seen this run.
  void SetVersionBefore(std::optional<std::string> version) { versionBefore_ = std::move(version); }

  // Stops the clock and writes the record (see JobLog::Write for the result).
  std::optional<std::string> Finish(const CommandOutcome& outcome);

  // The record as Finish last built it.
  const JobRecord& record() const { return record_; }

 private:
  JobLog& log_;
  const AppContext& ctx_;
  LogPane* pane_;
  Mac target_;
  Clock now_;
  std::chrono::steady_clock::time_point clock_;
  std::chrono::steady_clock::duration boxTimeAtStart_{0};
  std::optional<std::string> versionBefore_;
  std::optional<std::string> firstError_;
  JobRecord record_;
};

}  // namespace quillex
