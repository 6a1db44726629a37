// quillex-cli's report through linereport/: a QGuiApplication for the fonts, on a
// platform that needs no display (QUILLEX_REPORT_PLATFORM, set by CMake per system), or
// on the one QT_QPA_PLATFORM names.
#include <QGuiApplication>
#include <QString>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "cli/LineReportFile.h"
#include "core/PathText.h"
#include "linereport/LinePainters.h"
#include "linereport/LineReport.h"

#ifndef QUILLEX_REPORT_PLATFORM
#define QUILLEX_REPORT_PLATFORM "offscreen"
#endif

namespace quillex::cli {

namespace {

QString PathQt(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }

LineReportPlace PlaceQt(const ReportPlace& place) {
  return {QString::fromStdString(place.interfaceText), place.local, place.folder};
}

std::optional<std::string> Written(const std::optional<QString>& problem) {
  if (!problem) return std::nullopt;
  return problem->toStdString();
}

// The toolkit's own notes go to standard error as they would; the one about a missing
// runtime folder, which a program without a window does not use, is left out.
QtMessageHandler previousHandler = nullptr;

void ReportMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR"))) return;
  if (previousHandler != nullptr) {
    previousHandler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}

}  // namespace

// The application object lives while the command does, and only when none is there
// already (a test that runs the command line in its own process may hold one).
struct LineReportFile::Toolkit {
  Toolkit() {
    if (QCoreApplication::instance() != nullptr) return;
    const char* named = std::getenv("QT_QPA_PLATFORM");
    argc = (named != nullptr && *named != '\0') ? 1 : 3;
    previousHandler = qInstallMessageHandler(ReportMessages);
    installed = true;
    app = std::make_unique<QGuiApplication>(argc, argv);
    // Qt took the user's locale for the C library: numbers in the output, the samples
    // file and the records must keep their "." whatever the user's decimal comma.
    std::setlocale(LC_NUMERIC, "C");
  }
  ~Toolkit() {
    app.reset();
    if (installed) qInstallMessageHandler(previousHandler);
  }
  char program[12] = "quillex-cli";
  char option[10] = "-platform";
  char platform[32] = QUILLEX_REPORT_PLATFORM;
  char* argv[4] = {program, option, platform, nullptr};
  int argc = 3;
  bool installed = false;
  std::unique_ptr<QGuiApplication> app;
};

LineReportFile::LineReportFile(std::filesystem::path path)
    : path_(std::move(path)), toolkit_(std::make_unique<Toolkit>()) {}

LineReportFile::~LineReportFile() = default;

std::optional<std::string> LineReportFile::Unavailable() const { return std::nullopt; }

std::optional<std::string> LineReportFile::WriteSurvey(const ReportPlace& place,
                                                       const std::vector<LineSample>& samples) const {
  SnrBarPainter chart;
  chart.SetSamples(samples);
  return Written(WriteLineReport(PathQt(path_), SurveyReportContent(PlaceQt(place), samples, chart)));
}

std::optional<std::string> LineReportFile::WriteMonitor(const ReportPlace& place, const Mac& remote,
                                                        const LineStats& stats, const LineSeries& series,
                                                        const std::filesystem::path& samplesFile) const {
  TimePainter chart;
  chart.SetSeries(&series);
  return Written(WriteLineReport(
      PathQt(path_), MonitorReportContent(PlaceQt(place), remote, stats, QString::fromStdString(PathText(samplesFile)), chart)));
}

}  // namespace quillex::cli
