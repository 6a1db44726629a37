// The stand-in for a quillex-cli built without Qt: it writes no report and says so.
#include "cli/LineReportFile.h"

namespace quillex::cli {

struct LineReportFile::Toolkit {};

LineReportFile::LineReportFile(std::filesystem::path path) : path_(std::move(path)) {}

LineReportFile::~LineReportFile() = default;

std::optional<std::string> LineReportFile::Unavailable() const {
  return "this quillex-cli was built without Qt and writes no reports; the window's Save Report\u2026 writes the "
         "same one";
}

std::optional<std::string> LineReportFile::WriteSurvey(const ReportPlace&, const std::vector<LineSample>&) const {
  return Unavailable();
}

std::optional<std::string> LineReportFile::WriteMonitor(const ReportPlace&, const Mac&, const LineStats&,
                                                        const LineSeries&, const std::filesystem::path&) const {
  return Unavailable();
}

}  // namespace quillex::cli
