// The PDF report of `survey` and `monitor` (--report FILE): the same report the window's
// views save, written by linereport/ (QtGui). The command line stays a program without a
// window: the toolkit is started, without a display, only while a report is asked for.
// A build without Qt (the plain cross build) has a stand-in that says so and writes
// nothing (CMake picks LineReportFileQt.cpp or LineReportFileNone.cpp).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Mac.h"
#include "diag/LineSeries.h"
#include "diag/LineTest.h"

namespace quillex::cli {

// Where the survey or the monitor ran, as the report names it.
struct ReportPlace {
  std::string interfaceText;  // as the interface list shows it
  Mac local;
  std::filesystem::path folder;
};

class LineReportFile {
 public:
  // Starts what drawing the report needs (the toolkit and its fonts), so that a machine
  // that cannot draw it is told before the first test, not after the last.
  explicit LineReportFile(std::filesystem::path path);
  ~LineReportFile();
  LineReportFile(const LineReportFile&) = delete;
  LineReportFile& operator=(const LineReportFile&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Why this program cannot write reports at all; nullopt when it can.
  std::optional<std::string> Unavailable() const;

  // Write the report whole; the reason when it cannot be written.
  std::optional<std::string> WriteSurvey(const ReportPlace& place, const std::vector<LineSample>& samples) const;
  std::optional<std::string> WriteMonitor(const ReportPlace& place, const Mac& remote, const LineStats& stats,
                                          const LineSeries& series, const std::filesystem::path& samplesFile) const;

 private:
  struct Toolkit;
  std::filesystem::path path_;
  std::unique_ptr<Toolkit> toolkit_;
};

}  // namespace quillex::cli
