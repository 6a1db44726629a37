// Keeping the job record of one command on one target. A front end holds one JobLog for
// its whole run and wraps each Get Version, Download or Diagnose in a JobRun:
//
//   JobRun job(jobs, ctx, "Download", interfaceText, logPane);
//   const CommandOutcome outcome = DownloadFirmware(ctx, &job);  // the run is the pane
//   if (const auto note = job.Finish(outcome)) ...show it, once...
//
// Writing the record never changes the command's verdict, except that a failure in which
// Stop Tool ended a tool is recorded as stopped. No record is dropped: one that jobs.csv
// cannot take (a spreadsheet holds it, the disk is full) is kept in a pending file, or in
// memory when no pending file can be written either, and goes into jobs.csv before the
// next record, in order. The seconds run from the JobRun's making to Finish, less the
// time the command's boxes stood open (the Ui's CommandTrail).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/AppContext.h"
#include "core/CommandOutcome.h"
#include "core/DemoMark.h"
#include "jobs/JobRecord.h"

namespace quillex {

class JobLog {
 public:
  explicit JobLog(FrontEnd frontEnd);

  FrontEnd frontEnd() const { return frontEnd_; }

  // The version last read from `mac` during this run of the program.
  std::optional<std::string> VersionSeen(const Mac& mac) const;
  void NoteVersion(const Mac& mac, const std::string& version);

  // Appends the record, after every record still pending. nullopt when all of them are
  // in jobs.csv; otherwise a note, meant to be shown once, saying that this record is not
  // in jobs.csv yet, why, and where it is kept.
  std::optional<std::string> Write(const std::filesystem::path& appDir, const JobRecord& record);

  // How long an append waits for another program that holds jobs.csv (a few seconds).
  void SetBusyWait(std::chrono::milliseconds wait) { busyWait_ = wait; }
  // Where the pending file goes when Reports cannot be written (the user's own folder).
  void SetUserFolder(std::filesystem::path folder) { userFolder_ = std::move(folder); }

  // What Kernel every record of this log runs with, when it was read already (a fleet's,
  // once for all its targets, when its copies were made); otherwise each record reads it.
  void SetKernelIdentity(KernelIdentity identity) { kernel_ = identity; }
  const std::optional<KernelIdentity>& KnownKernelIdentity() const { return kernel_; }

 private:
  FrontEnd frontEnd_;
  std::map<std::string, std::string> versions_;  // by MAC text
  std::chrono::milliseconds busyWait_{3000};
  std::filesystem::path userFolder_;
  std::string unsaved_;  // lines that no file could take, oldest first
  std::optional<KernelIdentity> kernel_;
};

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

  // Stops the clock and writes the record (see JobLog::Write for the note).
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
