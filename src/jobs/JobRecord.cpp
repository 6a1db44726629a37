#include "jobs/JobRecord.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <system_error>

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

// A spreadsheet takes a field that starts with one of these as a formula; an apostrophe
// in front makes it text. A field that starts with an apostrophe of its own gets one more,
// so that dropping the first apostrophe always gives back what was recorded.
bool NeedsNeutralising(std::string_view text) {
  if (text.empty()) return false;
  switch (text.front()) {
    case '=':
    case '@':
    case '\t':
    case '\r':
    case '\'':
      return true;
    case '+':
    case '-':
      return !IsPlainNumber(text);
    default:
      return false;
  }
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
  std::string field = ValidUtf8(text);
  // A neutralised field is always quoted, as spreadsheets expect the apostrophe form.
  const bool neutralised = NeedsNeutralising(field);
  if (neutralised) field.insert(field.begin(), '\'');
  if (!neutralised && field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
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
                                record.demo ? "yes" : "no", record.snr, record.per, record.pe,
                                record.remoteMac, record.samplesFile};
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
