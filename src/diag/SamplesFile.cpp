#include "diag/SamplesFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/PathText.h"
#include "jobs/JobRecord.h"
#include "platform/files.h"

namespace quillex {

namespace {

constexpr std::size_t SamplesFileLimit = 256u * 1024 * 1024;

std::string Number(double value, const char* format) {
  char text[40];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The first 19 characters stop before the zone offset, so the example below becomes
// 20261217-060509, in local time.
std::string Stamp(std::chrono::system_clock::time_point time) {
  const std::string iso = IsoLocalTime(time);  // 2026-12-17T06:05:09+01:00
  std::string stamp;
  for (char c : iso.substr(0, 19))
    if (c != '-' && c != ':') stamp += c == 'T' ? '-' : c;
  return stamp;
}

// Splits one CSV line (RFC 4180 quoting); false when a quote is left open.
bool SplitCsv(const std::string& line, std::vector<std::string>& fields) {
  fields.clear();
  std::string field;
  bool quoted = false, wasQuoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one, so "a""b" reads as a"b; the second is
      // stepped over so that it does not close the field.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"' && field.empty() && !wasQuoted) {
      // Only a quote at the very start of a field opens quoting; one further in is kept as text.
      quoted = wasQuoted = true;
    } else if (c == ',') {
      fields.push_back(field);
      field.clear();
      wasQuoted = false;
    } else {
      field += c;
    }
  }
  // No comma follows the last field, so it is added here; a row ending in a comma still gets its
  // empty eighth field.
  fields.push_back(field);
  return !quoted;
}

// A field the file made safe for spreadsheets reads back as written: CsvField puts an
// apostrophe before a formula-like text and before a leading apostrophe of its own.
std::string Unneutralised(const std::string& field) {
  if (!field.empty() && field[0] == '\'') return field.substr(1);
  return field;
}

std::optional<double> ReadNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it, so an older error would otherwise
  // spoil a good number.
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || errno != 0) return std::nullopt;
  return value;
}

// "2026-12-17T06:05:09+01:00" as a point in time.
std::optional<std::chrono::system_clock::time_point> ReadTime(const std::string& text) {
  int y, mo, d, h, mi, s, oh, om;
  char sign;
  // sscanf ignores what follows its last field, so the length of 25 is what refuses trailing text.
  if (text.size() != 25 ||
      std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%2d:%2d", &y, &mo, &d, &h, &mi, &s, &sign, &oh, &om) != 9 ||
      (sign != '+' && sign != '-'))
    return std::nullopt;
  using namespace std::chrono;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  // date.ok() refuses days such as 30 February. A leap second 60 passes and counts as second 0 of
  // the next minute.
  if (!date.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;
  // The sign covers hours and minutes alike. Taking the offset off gives UTC: 06:05:09+01:00 is
  // 05:05:09.
  const auto offset = (sign == '-' ? -1 : 1) * (hours{oh} + minutes{om});
  return time_point_cast<system_clock::duration>(sys_days{date} + hours{h} + minutes{mi} + seconds{s} - offset);
}

std::optional<LineQuality> ReadQuality(const std::string& word) {
  for (LineQuality q : {LineQuality::Good, LineQuality::Marginal, LineQuality::Poor, LineQuality::Failed})
    if (QualityWord(q) == word) return q;
  return std::nullopt;
}

}  // namespace

// Names go by whole seconds, so two monitors of one target started in the same second get the same
// path; Open then refuses the second.
std::filesystem::path SamplesFilePath(const std::filesystem::path& appDir, const Mac& remote,
                                      std::chrono::system_clock::time_point start) {
  return appDir / "Reports" / ("line-monitor-" + Stamp(start) + "-" + MacHyphenText(remote) + ".csv");
}

// ReadSamplesFile wants this exact text as the first line, so a change here makes it refuse files
// written earlier.
std::string SamplesCsvHeader() { return "Time,SNR (dB),PER,PE,Verdict,Quality,Seconds,Decided by\r\n"; }

std::string SamplesCsvLine(const LineSample& s) {
  std::string line = CsvField(IsoLocalTime(s.time)) + ",";
  // Seven significant digits hide the tail of a single-precision value: 35.2000007629395 is
  // written 35.2.
  line += (s.ok ? Number(s.snr, "%.7g") : "") + ",";
  line += (s.ok ? Number(s.per, "%.7g") : "") + ",";
  line += CsvField(s.pe) + ",";
  line += std::string(s.ok ? "ok" : "failed") + ",";
  line += std::string(QualityWord(s.quality)) + ",";
  line += Number(s.seconds, "%.1f") + ",";
  line += CsvField(s.decidedBy) + "\r\n";
  return line;
}

SamplesFile::~SamplesFile() {
  if (file_ != nullptr) std::fclose(file_);
}

std::optional<std::string> SamplesFile::Open(const std::filesystem::path& path) {
  path_ = path;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  file_ = std::fopen(path.string().c_str(), "wbx");  // never over another monitor's file
  if (file_ == nullptr) {
    return "Can't create the samples file " + PathText(path) + ": " + std::strerror(errno) +
           ". The samples are kept in memory.";
  }
  // Unbuffered: each row reaches the system in one write, so a killed program keeps every
  // row written, and a short write can be cut back to the row's start.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  // The header goes through the queue like a row, so if the disk is full now it is still written
  // before the first sample.
  unwritten_.push_back(SamplesCsvHeader());
  return Flush();
}

std::optional<std::string> SamplesFile::Append(const LineSample& sample) {
  // Queued before the file is looked at, so the row is held even when Open failed.
  unwritten_.push_back(SamplesCsvLine(sample));
  return Flush();
}

std::optional<std::string> SamplesFile::Flush() {
  if (file_ == nullptr) return "The samples file " + PathText(path_) + " is not open; the samples are kept in memory.";
  while (!unwritten_.empty()) {
    const std::string& row = unwritten_.front();
    const long before = std::ftell(file_);
    const bool written = std::fwrite(row.data(), 1, row.size(), file_) == row.size() && std::fflush(file_) == 0;
    if (!written) {
      // Saved first, since the calls below may change errno before the message is built.
      const int error = errno;
      // Whatever part reached the file is cut off again, so the row is written whole later.
      std::clearerr(file_);
      if (before >= 0) {
        // The position goes back along with the size; otherwise the next try would start past the
        // new end and leave a gap of zero bytes.
        std::fseek(file_, before, SEEK_SET);
        std::error_code ec;
        std::filesystem::resize_file(path_, static_cast<std::uintmax_t>(before), ec);
      }
      return "Can't write to the samples file " + PathText(path_) + ": " + std::strerror(error) + ". " +
             std::to_string(unwritten_.size()) + " sample(s) are kept and written once it takes them again.";
    }
    // A row leaves the queue only after both fwrite and fflush succeeded.
    unwritten_.erase(unwritten_.begin());
  }
  return std::nullopt;
}

std::optional<SamplesRead> ReadSamplesFile(const std::filesystem::path& path, std::string& error) {
  const auto tooLarge = [&] {
    error = "Can't open " + PathText(path) + ": it is larger than a samples file can be.";
    return std::nullopt;
  };
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > SamplesFileLimit) return tooLarge();  // refused before reading any of it
  // Opened without blocking and read within the bound: a FIFO or a device swapped in
  // for the file is refused, never waited on.
  auto start = platform::ReadRegularFile(path, SamplesFileLimit);
  if (!start.ok()) {
    const std::string& detail = start.failure().detail;
    error = "Can't open " + PathText(path) +
            (detail.starts_with("not a regular file") || std::filesystem::is_directory(path, ec)
                 ? ": it is not a file."
                 : " (" + detail + ").");
    return std::nullopt;
  }
  if (start.value().cut) return tooLarge();
  const std::string& bytes = start.value().bytes;
  std::size_t at = 0;
  const auto getline = [&](std::string& line) {
    if (at >= bytes.size()) return false;
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    line.assign(bytes, at, end - at);
    at = end + 1;
    return true;
  };
  std::string line;
  if (!getline(line)) {
    error = "Can't open " + PathText(path) + ": it is empty.";
    return std::nullopt;
  }
  if (line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line + "\r\n" != SamplesCsvHeader()) {
    error = PathText(path) + " is not a line monitor's samples file (its first line is not the samples header).";
    return std::nullopt;
  }
  SamplesRead read;
  std::vector<std::string> f;
  for (long number = 2; getline(line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const auto skip = [&](const std::string& why) {
      read.problems.push_back("line " + std::to_string(number) + ": " + why);
    };
    if (!SplitCsv(line, f) || f.size() != 8) {
      skip("expected 8 fields");
      continue;
    }
    LineSample s;
    const auto time = ReadTime(f[0]);
    const auto quality = ReadQuality(f[5]);
    const auto seconds = ReadNumber(f[6]);
    if (!time) { skip("the time \"" + f[0] + "\" is not a time such as 2026-12-17T06:05:09+01:00"); continue; }
    if (!quality) { skip("the quality \"" + f[5] + "\" is not good, marginal, poor or failed"); continue; }
    if (!seconds || *seconds < 0) { skip("the seconds \"" + f[6] + "\" are not a duration"); continue; }
    s.time = *time;
    s.seconds = *seconds;
    s.quality = *quality;
    s.pe = Unneutralised(f[3]);
    s.decidedBy = Unneutralised(f[7]);
    if (f[4] == "ok") {
      const auto snr = ReadNumber(f[1]);
      const auto per = ReadNumber(f[2]);
      if (!snr || !per || *per < 0 || *per > 1) { skip("an ok test needs an SNR in dB and a PER from 0 to 1"); continue; }
      if (*quality == LineQuality::Failed) { skip("an ok test cannot be failed"); continue; }
      s.ok = true;
      s.snr = *snr;
      s.per = *per;
    } else if (f[4] == "failed") {
      if (*quality != LineQuality::Failed) { skip("a failed test must say failed"); continue; }
    } else {
      skip("the verdict \"" + f[4] + "\" is not ok or failed");
      continue;
    }
    read.samples.push_back(s);
  }
  return read;
}

}  // namespace quillex
