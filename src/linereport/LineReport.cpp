/*
 * Builds the survey and monitor reports as plain data and draws such data as an A4 PDF.
 * SurveyReportContent and MonitorReportContent turn samples or statistics into texts, table cells
 * and a chart callback, using the small text functions at the end so that every value has one
 * format. WriteLineReport then lays the content out from top to bottom, knowing nothing about
 * surveys or monitors. The chart callback runs only during that writing, so whatever it reads must
 * still exist then.
 */
#include "linereport/LineReport.h"

#include <QDateTime>
#include <QDir>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include "core/BuildInfo.h"
#include "core/DemoMark.h"
#include "core/PathText.h"
#include "linereport/LinePainters.h"

namespace quillex {

// Returns nullopt on success and the reason on failure. QSaveFile puts the content at the path
// only on commit, so any earlier return leaves an existing report there unchanged. No second page
// is ever started, so everything drawn has to fit on the first.
std::optional<QString> WriteLineReport(const QString& path, const LineReportContent& c) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  {
    // The writer and the painter live in this inner block so that both are gone, painter first,
    // before the file is committed below.
    QPdfWriter pdf(&file);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(150);
    // The title a PDF viewer and a file list show: what was measured, and where.
    pdf.setTitle(c.localTarget.isEmpty() ? c.title : QObject::tr("%1, A target %2").arg(c.title, c.localTarget));
    pdf.setCreator(QString::fromUtf8(ProgramTitle.data(), static_cast<qsizetype>(ProgramTitle.size())));
    QPainter p;
    if (!p.begin(&pdf)) {
      file.cancelWriting();
      return QObject::tr("the PDF writer could not start");
    }
    const QRectF page(0, 0, pdf.width(), pdf.height());
    const double margin = 60;
    double y = margin;
    QFont font = p.font();
    font.setPointSizeF(16);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QPointF(margin, y + QFontMetricsF(font).ascent()), c.title);
    y += QFontMetricsF(font).height() + 10;
    font.setPointSizeF(9);
    font.setBold(false);
    p.setFont(font);
    const QFontMetricsF fm(font);
    // Draws one wrapped paragraph at y and moves y down by its measured height, so calls must come
    // in reading order. It sets the pen each time because drawRow leaves a grey one behind.
    const auto line = [&](const QString& text, const QColor& colour = Qt::black) {
      p.setPen(colour);
      p.drawText(QRectF(margin, y, page.width() - 2 * margin, fm.height() * 3), Qt::TextWordWrap, text, nullptr);
      y += fm.boundingRect(QRectF(0, 0, page.width() - 2 * margin, 1000), Qt::TextWordWrap, text).height() + 2;
    };
    line(QObject::tr("Date: %1").arg(QDateTime::currentDateTime().toString(Qt::ISODate)));
    line(QObject::tr("PC interface: %1").arg(c.interfaceText.isEmpty() ? QObject::tr("(none)") : c.interfaceText));
    line(QObject::tr("A target (local): %1").arg(c.localTarget));
    line(QObject::tr("Folder: %1").arg(QDir::toNativeSeparators(c.folder)));
    if (c.demo) line(QObject::tr("Demo: simulated targets. These values were not measured on a real line."), Qt::red);
    y += 6;
    for (const QString& text : c.summary) line(text);
    y += 8;

    // The table: columns as wide as their widest text.
    if (!c.columns.isEmpty()) {
      std::vector<double> widths(static_cast<std::size_t>(c.columns.size()), 0);
      // Raises each column's width to its widest cell plus 14 units of padding. Cells beyond the
      // last heading are ignored.
      const auto widen = [&](const QStringList& cells, const QFontMetricsF& metrics) {
        for (qsizetype i = 0; i < cells.size() && i < c.columns.size(); ++i)
          widths[static_cast<std::size_t>(i)] =
              std::max(widths[static_cast<std::size_t>(i)], metrics.horizontalAdvance(cells[i]) + 14);
      };
      QFont headingFont = font;
      headingFont.setBold(true);
      widen(c.columns, QFontMetricsF(headingFont));  // the headings are bold
      for (const QStringList& row : c.rows) widen(row, fm);
      double total = 0;
      for (double w : widths) total += w;
      // Shrinks all columns by the same factor when the table is too wide, and never stretches it:
      // a total of 1400 in 1120 units of room gives 0.8. The total cannot be zero here, since
      // there is at least one column and each is at least 14 wide.
      const double scale = std::min(1.0, (page.width() - 2 * margin) / total);
      // Draws one row at y, with a grey rule beneath, and moves y to the next row. Missing cells
      // stay empty and texts too wide for a shrunken column end in an ellipsis. The normal font is
      // put back at the end for whatever is drawn next.
      const auto drawRow = [&](const QStringList& cells, bool heading) {
        double x = margin;
        QFont rowFont = font;
        rowFont.setBold(heading);
        p.setFont(rowFont);
        p.setPen(Qt::black);
        for (qsizetype i = 0; i < c.columns.size(); ++i) {
          const double w = widths[static_cast<std::size_t>(i)] * scale;
          p.drawText(QRectF(x, y, w - 4, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     i < cells.size() ? fm.elidedText(cells[i], Qt::ElideRight, w - 6) : QString());
          x += w;
        }
        y += fm.height() + 3;
        p.setPen(QColor(200, 200, 200));
        p.drawLine(QPointF(margin, y - 2), QPointF(margin + total * scale, y - 2));
        p.setFont(font);
      };
      drawRow(c.columns, true);
      // The chart and the thresholds need about half a page; rows beyond the room left say so.
      const double room = page.height() - margin - y - page.height() * 0.42;
      // Whole rows that fit under the heading, which y has already passed: 500 units of room at 24
      // a row give 20, so 30 rows become 20 and a note about 10 more. A negative room must become
      // 0 before the cast to an unsigned type.
      const auto fits = static_cast<std::size_t>(std::max(0.0, room / (fm.height() + 3)));
      for (std::size_t i = 0; i < c.rows.size(); ++i) {
        if (i >= fits && c.rows.size() > fits) {
          line(QObject::tr("... and %1 more rows (the CSV file holds every one).").arg(c.rows.size() - i));
          break;
        }
        drawRow(c.rows[i], false);
      }
    }
    y += 10;
    if (c.chart) {
      // The chart is drawn at the size it has on screen, scaled to the page's width.
      const QRectF logical(0, 0, 760, 340);
      // One factor serves both directions, so the chart keeps its proportions: 1140 usable units
      // give 1.5 and a height of 510. Below, y advances by that scaled height, as restore() brings
      // back page units.
      const double scale = (page.width() - 2 * margin) / logical.width();
      p.save();
      p.translate(margin, y);
      p.scale(scale, scale);
      QFont chartFont = p.font();
      chartFont.setPixelSize(12);  // in the chart's own units, as on screen
      p.setFont(chartFont);
      c.chart(p, logical);
      p.restore();
      y += logical.height() * scale + 10;
    }
    line(QObject::tr("Thresholds: %1").arg(c.thresholds));
    line(QObject::tr("SNR is the signal-to-noise ratio in dB; PER the packet error rate (0.02 = 2 %)."));
    // Ending the painter completes the PDF, so it has to succeed before the commit.
    if (!p.end()) {
      file.cancelWriting();
      return QObject::tr("the PDF could not be finished");
    }
  }
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

// The rows come from the samples, but the chart draws those its painter already holds, so the
// caller must give both the same list.
LineReportContent SurveyReportContent(const LineReportPlace& place, const std::vector<LineSample>& samples,
                                      const SnrBarPainter& chart) {
  LineReportContent c;
  c.title = QObject::tr("Line Survey");
  c.interfaceText = place.interfaceText;
  c.localTarget = QString::fromStdString(MacHyphenText(place.local));
  c.folder = QString::fromStdString(PathText(place.folder));
  c.demo = HoldsSimulatedKernel(place.folder);
  int counts[4] = {0, 0, 0, 0};
  // The quality's numeric value is the index, so the enum has to run good, marginal, poor, failed
  // from 0 to 3.
  for (const LineSample& s : samples) ++counts[static_cast<int>(s.quality)];
  c.summary << QObject::tr("%1 station(s): %2 good, %3 marginal, %4 poor, %5 failed.")
                   .arg(samples.size())
                   .arg(counts[0])
                   .arg(counts[1])
                   .arg(counts[2])
                   .arg(counts[3]);
  c.columns = {QObject::tr("B target"), QObject::tr("SNR (dB)"), QObject::tr("PER (0-1)"), QObject::tr("PE"),
               QObject::tr("Quality"), QObject::tr("Seconds")};
  // The cells must follow the order of the headings above.
  for (const LineSample& s : samples)
    c.rows.push_back({QString::fromStdString(MacHyphenText(s.remote)), SnrText(s), PerText(s),
                      QString::fromStdString(s.pe), QualityText(s), QString::number(s.seconds, 'f', 1)});
  c.chart = [chart](QPainter& p, const QRectF& area) { chart.Paint(p, area); };
  c.thresholds = QString::fromStdString(ThresholdsText());
  return c;
}

LineReportContent MonitorReportContent(const LineReportPlace& place, const Mac& remote, const LineStats& stats,
                                       const QString& samplesFile, const TimePainter& chart) {
  LineReportContent c;
  c.title = QObject::tr("Line Monitor");
  c.interfaceText = place.interfaceText;
  // The B target joins the local one in this field, so it also appears in the PDF's title.
  c.localTarget = QString::fromStdString(MacHyphenText(place.local)) +
                  QObject::tr(" \u2192 B target %1").arg(QString::fromStdString(MacHyphenText(remote)));
  c.folder = QString::fromStdString(PathText(place.folder));
  c.demo = HoldsSimulatedKernel(place.folder);
  c.summary << QObject::tr("%1 test(s), %2 failed, over %3.").arg(stats.tests).arg(stats.failures).arg(DurationText(stats.totalSeconds))
            << QObject::tr("Time below good: %1; poor or failed: %2.")
                   .arg(DurationText(stats.SecondsBelowGood()), DurationText(stats.SecondsPoorOrWorse()))
            << QObject::tr("Samples file: %1").arg(QDir::toNativeSeparators(samplesFile));
  c.columns = {QString(), QObject::tr("Latest"), QObject::tr("Minimum"), QObject::tr("Average"), QObject::tr("Maximum")};
  c.rows.push_back({QObject::tr("SNR (dB)"), ValueText(stats.snr.latest), ValueText(stats.snr.min),
                    ValueText(stats.snr.Average()), ValueText(stats.snr.max)});
  c.rows.push_back({QObject::tr("PER (0-1)"), ValueText(stats.per.latest), ValueText(stats.per.min),
                    ValueText(stats.per.Average()), ValueText(stats.per.max)});
  // The copied painter holds just a pointer to its series. The table's numbers are fixed now,
  // while the chart shows the series as it is when the report is written.
  c.chart = [chart](QPainter& p, const QRectF& area) { chart.Paint(p, area); };
  c.thresholds = QString::fromStdString(ThresholdsText());
  return c;
}

QString SnrText(const LineSample& s) { return s.ok ? QString::number(s.snr, 'g', 4) : QObject::tr("failed"); }

QString PerText(const LineSample& s) { return s.ok ? QString::number(s.per, 'g', 4) : QStringLiteral("-"); }

QString QualityText(const LineSample& s) {
  // The conversion gets no length and reads up to a null character, so the word must be
  // null-terminated.
  const QString word = QString::fromUtf8(QualityWord(s.quality).data());
  return s.ok ? word : word + QStringLiteral(": ") + QString::fromStdString(s.decidedBy);
}

QString ValueText(const std::optional<double>& v, int precision) {
  return v ? QString::number(*v, 'g', precision) : QStringLiteral("-");
}

// Rounds to whole seconds before choosing the units, so 119.6 gives "2 min 0 s" and not "120 s".
// From two hours on, leftover seconds are dropped: 7325 gives "2 h 2 min".
QString DurationText(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  if (s < 120) return QObject::tr("%1 s").arg(s);
  if (s < 7200) return QObject::tr("%1 min %2 s").arg(s / 60).arg(s % 60);
  return QObject::tr("%1 h %2 min").arg(s / 3600).arg((s % 3600) / 60);
}

}  // namespace quillex
