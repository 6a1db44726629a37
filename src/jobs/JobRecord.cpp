#include "jobs/JobRecord.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <utility>

#include "core/PathText.h"
#include "core/Utf8.h"
#include "platform/files.h"

namespace quillex {

namespace {

std::string Fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string_view FrontEndWord(FrontEnd frontEnd) {
  return frontEnd == FrontEnd::Window ? "window" : "command line";
}

// The file says it is UTF-8 (its byte order mark); bytes that are not become U+FFFD, as a
// spreadsheet would show them anyway.
std::string ValidUtf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = Utf8SequenceLength(text);
    if (length == 0) {
      valid += "\xEF\xBF\xBD";
      text.remove_prefix(1);
    } else {
      valid.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return valid;
}

// A number ("-3.5", "-12") is read as a number, never as a formula; it keeps its form so a
// spreadsheet can still sum the column.
bool IsPlainNumber(std::string_view text) {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  bool digit = false, point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

// Where a spreadsheet may start a new cell inside a field: after a comma, a semicolon or a
// tab (whichever it splits on; the quotes around the field do not help one that splits on
// a character the quotes were not written for) and after a line end.
bool IsSeparator(char c) { return c == ',' || c == ';' || c == '\t' || c == '\r' || c == '\n'; }

// A cell that starts with one of these is taken as a formula (a tab or carriage return is
// dropped first by some), and one that starts with a quote as quoted text that may then
// be evaluated; an apostrophe in front makes it text. An apostrophe of the text's own
// gets one more, so that dropping one apostrophe wherever a cell can start always gives
// back what was recorded.
bool StartsFormula(std::string_view segment, bool fieldStart) {
  if (segment.empty()) return false;
  switch (segment.front()) {
    case '=':
    case '@':
    case '\'':
      return true;
    case '\t':
    case '\r':
      return fieldStart;  // further on, a separator of its own
    case '"':
      return !fieldStart;  // at the field's start it is inside the field's own quotes
    case '+':
    case '-':
      return !IsPlainNumber(segment.substr(0, segment.find_first_of(",;\t\r\n")));
    default:
      return false;
  }
}

// Calls `visit(position, fieldStart)` for every place in `text` where a cell can start.
template <typename Visit>
void ForEachCellStart(std::string_view text, Visit visit) {
  visit(std::size_t{0}, true);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsSeparator(text[i])) visit(i + 1, false);
  }
}

// True when no cell start of `text` reads as a formula, an apostrophe in front counting as
// text: what CsvField writes, read back.
bool IsNeutral(std::string_view text) {
  bool neutral = true;
  ForEachCellStart(text, [&](std::size_t at, bool fieldStart) {
    const std::string_view segment = text.substr(std::min(at, text.size()));
    if (!segment.empty() && segment.front() != '\'' && StartsFormula(segment, fieldStart)) neutral = false;
  });
  return neutral;
}

// `field` with an apostrophe in front of every cell start that reads as a formula (or as an
// apostrophe); `changed` says whether there was any.
std::string Neutralised(std::string_view field, bool& changed) {
  std::string out;
  out.reserve(field.size() + 2);
  changed = false;
  std::size_t copied = 0;
  ForEachCellStart(field, [&](std::size_t at, bool fieldStart) {
    if (at > field.size() || !StartsFormula(field.substr(at), fieldStart)) return;
    out.append(field.substr(copied, at - copied));
    out += '\'';
    copied = at;
    changed = true;
  });
  out.append(field.substr(copied));
  return out;
}

// RFC 4180 quoting, also for a field holding a semicolon or a tab, and always for a
// neutralised one (spreadsheets expect the apostrophe form quoted).
std::string Quoted(const std::string& field, bool force) {
  if (!force && field.find_first_of(",;\t\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// True when an apostrophe stands where a cell can start: the field was neutralised.
bool HasNeutralisingApostrophe(std::string_view field) {
  bool found = false;
  ForEachCellStart(field, [&](std::size_t at, bool) {
    if (at < field.size() && field[at] == '\'') found = true;
  });
  return found;
}

}  // namespace

std::string IsoLocalTime(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const std::time_t seconds = system_clock::to_time_t(time);
  const std::tm* local = std::localtime(&seconds);
  if (local == nullptr) return {};
  const std::tm fields = *local;
  // The offset is what the local clock reads minus the instant itself, which holds
  // whatever the time zone and its summer time rules are.
  const sys_days day = year{fields.tm_year + 1900} / month{static_cast<unsigned>(fields.tm_mon + 1)} /
                       static_cast<unsigned>(fields.tm_mday);
  const auto localAsUtc = day + hours{fields.tm_hour} + minutes{fields.tm_min} + std::chrono::seconds{fields.tm_sec};
  const long offsetMinutes = static_cast<long>(
      duration_cast<minutes>(localAsUtc - time_point_cast<std::chrono::seconds>(system_clock::from_time_t(seconds)))
          .count());
  // No zone is a day or more away from UTC; the bound keeps the text's length known.
  const int magnitude = static_cast<int>((offsetMinutes < 0 ? -offsetMinutes : offsetMinutes) % (24 * 60));
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", fields.tm_year + 1900,
                fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec,
                offsetMinutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return text;
}

std::string_view VerdictWord(Verdict verdict) {
  switch (verdict) {
    case Verdict::Ok: return "ok";
    case Verdict::Refused: return "refused";
    case Verdict::Stopped: return "stopped";
    case Verdict::Failed: break;
  }
  return "failed";
}

std::string CsvField(std::string_view text) {
  bool neutralised = false;
  const std::string field = Neutralised(ValidUtf8(text), neutralised);
  return Quoted(field, neutralised);
}

std::string CsvFieldAsRead(std::string_view value) {
  const std::string field = ValidUtf8(value);
  if (!IsNeutral(field)) return CsvField(field);
  return Quoted(field, HasNeutralisingApostrophe(field));
}

std::vector<std::vector<std::string>> ParseCsvRecords(std::string_view text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  bool quoted = false, fieldBegun = false;
  const auto endField = [&] {
    record.push_back(std::move(field));
    field.clear();
    fieldBegun = false;
  };
  const auto endRecord = [&] {
    if (fieldBegun || !record.empty()) endField();
    const bool blank = record.empty() || (record.size() == 1 && record.front().empty());
    if (!blank) records.push_back(std::move(record));
    record.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"' && !fieldBegun) {
      quoted = fieldBegun = true;
    } else if (c == ',') {
      endField();
    } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      if (c == '\r') ++i;
      endRecord();
    } else {
      field += c;
      fieldBegun = true;
    }
  }
  if (fieldBegun || !record.empty()) endRecord();
  return records;
}

std::string RecordLinesAsRead(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string lines;
  bool first = true;
  for (const auto& record : ParseCsvRecords(text)) {
    // A header, whichever columns it had when the file was begun.
    if (std::exchange(first, false) && !record.empty() && record.front() == "Start") continue;
    std::string line;
    for (const std::string& value : record) {
      if (!line.empty() || &value != &record.front()) line += ',';
      line += CsvFieldAsRead(value);
    }
    lines += line + "\r\n";
  }
  return lines;
}

std::string JobCsvHeader() {
  return "Start,Seconds,Front end,Command,Interface,PC address,Target MAC,Version before,Version after,"
         "Device information,Verdict,Decided by,Device information before,Mismatch,Demo,SNR,PER,PE,"
         "Remote MAC,Samples file\r\n";
}

std::string JobCsvLine(const JobRecord& record) {
  const std::string fields[] = {IsoLocalTime(record.start), Fixed(record.seconds),
                                std::string(FrontEndWord(record.frontEnd)), record.command,
                                record.interfaceName, record.pcAddress, record.targetMac, record.versionBefore,
                                record.versionAfter, record.deviceInfo, std::string(VerdictWord(record.verdict)),
                                record.decidedBy, record.deviceInfoBefore, record.mismatch,
                                record.demoMismatch.empty() ? std::string(record.demo ? "yes" : "no")
                                                            : "mismatch: " + record.demoMismatch,
                                record.snr, record.per, record.pe, record.remoteMac, record.samplesFile};
  std::string line;
  for (const std::string& field : fields) {
    if (!line.empty()) line += ',';
    line += CsvField(field);
  }
  return line + "\r\n";
}

std::filesystem::path JobsFilePath(const std::filesystem::path& appDir) { return appDir / "Reports" / "jobs.csv"; }

std::string JobCsvStart() { return "\xEF\xBB\xBF" + JobCsvHeader(); }

std::filesystem::path PendingJobsPath(const std::filesystem::path& appDir) {
  return appDir / "Reports" / "jobs.pending.csv";
}

std::filesystem::path UserPendingJobsPath(const std::filesystem::path& appDir,
                                          const std::filesystem::path& userFolder) {
  // FNV-1a of the folder's text: short, and the same on every run.
  std::uint32_t hash = 2166136261u;
  for (char c : PathText(appDir)) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  char name[64];
  std::snprintf(name, sizeof name, "quillex-jobs-%08x.pending.csv", static_cast<unsigned>(hash));
  return userFolder / name;
}

std::optional<std::string> AppendJobRecord(const std::filesystem::path& appDir, const JobRecord& record) {
  const std::filesystem::path file = JobsFilePath(appDir);
  const auto problem = [&](const std::string& detail) {
    return "Can't write the job record to " + PathText(file) + ": " + detail;
  };
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return problem(error.message());
  const auto failure = platform::AppendWhole(file, JobCsvStart(), JobCsvLine(record));
  if (failure) return problem(failure->detail);
  return std::nullopt;
}

}  // namespace quillex
