// Job records: one line in Reports/jobs.csv for every Get Version, Download (one per
// target of a fleet) and Diagnose, written by both front ends. The file is for people and
// spreadsheets: a header line, then quoted comma-separated fields, UTF-8.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/CommandOutcome.h"

namespace quillex {

enum class FrontEnd { Window, CommandLine };

struct JobRecord {
  std::chrono::system_clock::time_point start;
  double seconds = 0;  // from the start to the verdict, less the time boxes stood open
  FrontEnd frontEnd = FrontEnd::Window;
  std::string command;        // "Get Version", "Download" or "Diagnose"
  std::string interfaceName;  // as the interface list shows it
  std::string pcAddress;      // CurrentIp
  std::string targetMac;      // 02-A7-3C-00-00-01; a Diagnose's A target
  std::string versionBefore;  // empty when not known
  std::string versionAfter;   // empty when not read
  std::string deviceInfo;     // one line, without its line end
  Verdict verdict = Verdict::Failed;
  std::string decidedBy;      // the text of the box or log line that decided the verdict
  // Columns added later go at the end, so files written before them still read.
  std::string deviceInfoBefore;  // a Download's hardware check read this before the flash
  std::string mismatch;          // a Download: "no", "overridden" or "refused"; else empty
  bool demo = false;             // the folder's Kernel is the simulated tool set
  std::string snr;               // a Diagnose's results as its fields show them; else empty
  std::string per;
  std::string pe;
  std::string remoteMac;    // a Diagnose's or a line monitor's B target; else empty
  std::string samplesFile;  // a line monitor's samples file, in Reports; else empty
};

// "2026-12-17T06:05:09+01:00": the local time with its offset from UTC.
std::string IsoLocalTime(std::chrono::system_clock::time_point time);

// "ok", "failed", "refused", "stopped"
std::string_view VerdictWord(Verdict verdict);

// One field as the file holds it: bytes that are not UTF-8 as U+FFFD; a field that a
// spreadsheet would take as a formula (it starts with =, +, -, @, a tab or a carriage
// return, and is not a plain number such as -3.5), or that starts with an apostrophe,
// with an apostrophe in front and quoted; otherwise quoted as RFC 4180 asks when it
// holds a comma, a quote or a line break.
std::string CsvField(std::string_view text);

// The header line and a record's line, each ending in CR LF.
std::string JobCsvHeader();
std::string JobCsvLine(const JobRecord& record);

// AppDir/Reports/jobs.csv
std::filesystem::path JobsFilePath(const std::filesystem::path& appDir);

// The byte order mark (a spreadsheet on Windows then takes the file as UTF-8) and the
// header line: what a new jobs.csv or pending file starts with.
std::string JobCsvStart();

// AppDir/Reports/jobs.pending.csv: records that jobs.csv could not take yet, in order.
std::filesystem::path PendingJobsPath(const std::filesystem::path& appDir);

// The pending file in the user's own folder, for when Reports cannot be written: one per
// utility folder, "quillex-jobs-<8 hex digits>.pending.csv".
std::filesystem::path UserPendingJobsPath(const std::filesystem::path& appDir, const std::filesystem::path& userFolder);

// Appends the record's line (with the header first when the file is new or empty) in
// one write, making the Reports folder when needed. nullopt when written; otherwise
// what went wrong, as a sentence naming the file. Never throws.
std::optional<std::string> AppendJobRecord(const std::filesystem::path& appDir, const JobRecord& record);

}  // namespace quillex
