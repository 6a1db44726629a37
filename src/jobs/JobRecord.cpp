#include "jobs/JobRecord.h"

#include <cstdio>
#include <ctime>
#include <system_error>

#include "core/PathText.h"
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
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string JobCsvHeader() {
  return "Start,Seconds,Front end,Command,Interface,PC address,Target MAC,Version before,Version after,"
         "Device information,Verdict,Decided by,Device information before,Mismatch,Demo,SNR,PER,PE\r\n";
}

std::string JobCsvLine(const JobRecord& record) {
  const std::string fields[] = {IsoLocalTime(record.start), Fixed(record.seconds),
                                std::string(FrontEndWord(record.frontEnd)), record.command,
                                record.interfaceName, record.pcAddress, record.targetMac, record.versionBefore,
                                record.versionAfter, record.deviceInfo, std::string(VerdictWord(record.verdict)),
                                record.decidedBy, record.deviceInfoBefore, record.mismatch,
                                record.demo ? "yes" : "no", record.snr, record.per, record.pe};
  std::string line;
  for (const std::string& field : fields) {
    if (!line.empty()) line += ',';
    line += CsvField(field);
  }
  return line + "\r\n";
}

std::filesystem::path JobsFilePath(const std::filesystem::path& appDir) { return appDir / "Reports" / "jobs.csv"; }

std::optional<std::string> AppendJobRecord(const std::filesystem::path& appDir, const JobRecord& record) {
  const std::filesystem::path file = JobsFilePath(appDir);
  const auto problem = [&](const std::string& detail) {
    return "Can't write the job record to " + PathText(file) + ": " + detail;
  };
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return problem(error.message());
  // The byte order mark lets a spreadsheet on Windows take the file as UTF-8.
  const auto failure = platform::AppendWhole(file, "\xEF\xBB\xBF" + JobCsvHeader(), JobCsvLine(record));
  if (failure) return problem(failure->detail);
  return std::nullopt;
}

}  // namespace quillex
