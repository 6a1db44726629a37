// The report a technician hands over after a survey or a monitor: a PDF written with the
// toolkit's own PDF writer. One A4 page: the title, the date, the PC interface, the A
// target, the demo mark when the targets are simulated, a summary, the table, the chart
// and the thresholds used. The window's views and the command line build it from the
// same functions below, so both hand over the same report.
//
// Writing needs a QGuiApplication (fonts); drawing needs QtGui only.
#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "diag/LineSeries.h"
#include "diag/LineTest.h"

class QPainter;

namespace quillex {

class SnrBarPainter;
class TimePainter;

struct LineReportContent {
  QString title;             // "Line Survey" or "Line Monitor"
  QString interfaceText;     // as the interface list shows it
  QString localTarget;       // 02-A7-3C-00-00-00
  QString folder;
  bool demo = false;
  QStringList summary;       // lines under the heading
  QStringList columns;       // the table's headings
  std::vector<QStringList> rows;
  std::function<void(QPainter&, const QRectF&)> chart;  // draws the chart into a rectangle
  QString thresholds;
};

// Writes the report to `path` whole (nothing is left of a half-written file); the reason
// when it cannot.
std::optional<QString> WriteLineReport(const QString& path, const LineReportContent& content);

// Where a survey or a monitor ran: the PC interface as its list shows it, the A target
// and the work folder (the demo mark follows from the folder's Kernel).
struct LineReportPlace {
  QString interfaceText;
  Mac local;
  std::filesystem::path folder;
};

// The survey's report: a row per station in `samples`' order, the chart as `chart`
// draws it. The painter is copied.
LineReportContent SurveyReportContent(const LineReportPlace& place, const std::vector<LineSample>& samples,
                                      const SnrBarPainter& chart);
// The monitor's report: the statistics, the samples file's name, the chart as `chart`
// draws it (its series must outlive the content).
LineReportContent MonitorReportContent(const LineReportPlace& place, const Mac& remote, const LineStats& stats,
                                       const QString& samplesFile, const TimePainter& chart);

// The texts of a test and of the statistics, as the views' tables and the report show them.
QString SnrText(const LineSample& s);      // "35.2" or "failed"
QString PerText(const LineSample& s);      // "0.0123" or "-"
QString QualityText(const LineSample& s);  // "good", ... or "failed: why"
QString ValueText(const std::optional<double>& value, int precision = 4);  // "-" when none
QString DurationText(double seconds);      // "45 s", "3 min 5 s", "2 h 10 min"

}  // namespace quillex
