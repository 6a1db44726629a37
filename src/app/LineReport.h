// The report a technician hands over after a survey or a monitor: a PDF written with the
// toolkit's own PDF writer. One A4 page: the title, the date, the PC interface, the A
// target, the demo mark when the targets are simulated, a summary, the table, the chart
// and the thresholds used.
#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace quillex {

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

}  // namespace quillex
