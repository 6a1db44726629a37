// A line monitor's samples file, Reports/line-monitor-<date>-<time>-<B target>.csv: one
// row per test, written and flushed as each test ends, so a monitor that is killed keeps
// every test it finished. Read back for the chart and the report.
//
//   Time,SNR (dB),PER,PE,Verdict,Quality,Seconds,Decided by
//   "2026-12-17T06:05:09+01:00",35.2,0,16MBd/8bpb/Mask2,ok,good,3.1,
//
// SNR is in dB, PER a rate from 0 to 1 (0.02 is 2 %), Seconds the test's duration; a failed
// test has no SNR and no PER, and says why under Decided by.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "diag/LineTest.h"

namespace quillex {

// AppDir/Reports/line-monitor-20261217-060509-02-A7-3C-00-00-01.csv
std::filesystem::path SamplesFilePath(const std::filesystem::path& appDir, const Mac& remote,
                                      std::chrono::system_clock::time_point start);

std::string SamplesCsvHeader();
std::string SamplesCsvLine(const LineSample& sample);

class SamplesFile {
 public:
  SamplesFile() = default;
  SamplesFile(const SamplesFile&) = delete;
  SamplesFile& operator=(const SamplesFile&) = delete;
  ~SamplesFile();

  // Creates the file (and Reports) with its header. nullopt when done, else why not.
  std::optional<std::string> Open(const std::filesystem::path& path);
  // Appends the sample's row and flushes it to the system. A row that cannot be written
  // (a full disk) is kept and written before the next one; nullopt when every row kept
  // so far is in the file, else why not.
  std::optional<std::string> Append(const LineSample& sample);
  std::size_t Unwritten() const { return unwritten_.size(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::optional<std::string> Flush();

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  std::vector<std::string> unwritten_;
};

struct SamplesRead {
  std::vector<LineSample> samples;
  std::vector<std::string> problems;  // "line 7: ...", one per row left out
};

// Reads a samples file; rows that cannot be read are left out and named. nullopt (and
// `error`) when the file cannot be read at all or is not a samples file.
std::optional<SamplesRead> ReadSamplesFile(const std::filesystem::path& path, std::string& error);

}  // namespace quillex
