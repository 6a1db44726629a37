// Job records: one line in Reports/jobs.csv for every Get Version, Download (one per
// target of a fleet) and Diagnose, written by both front ends. The file is for people and
// spreadsheets: a header line, then quoted comma-separated fields, UTF-8.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  std::string demoMismatch;      // non-empty: the simulator's mark and its tools disagree (Demo "mismatch: …")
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

// One field as the file holds it: bytes that are not UTF-8 as U+FFFD; an apostrophe in
// front of every place where a spreadsheet could start a cell that it would take as a
// formula: the field's start when it begins with =, +, -, @, a tab or a carriage return
// (and is not a plain number such as -3.5), and the same after every comma, semicolon,
// tab or line end inside it (there also a quote), since a spreadsheet that splits on any
// of them starts a cell there. An apostrophe of the text's own at such a place gets one
// more, so reading back is always: drop one apostrophe at the field's start and after each
// of those characters. Quoted as RFC 4180 asks when it holds a comma, a semicolon, a tab,
// a quote or a line break, and always when neutralised.
std::string CsvField(std::string_view text);

// A field read back from a record file (a pending file, perhaps one written by an older
// version or by hand): kept as it reads when no place in it would start a formula, else
// neutralised as CsvField does.
std::string CsvFieldAsRead(std::string_view value);

// The records of a record file's text as RFC 4180 reads them: each a list of field values
// (quotes removed, doubled quotes made single); a record ends at a line end outside
// quotes, and a quote left open runs to the end of the text. Blank lines are skipped.
std::vector<std::vector<std::string>> ParseCsvRecords(std::string_view text);

// A record file's records (without its byte order mark and header line) written again
// field by field through CsvFieldAsRead, each line ending in CR LF: what may be added to
// jobs.csv, whatever the file held.
std::string RecordLinesAsRead(std::string_view text);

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
