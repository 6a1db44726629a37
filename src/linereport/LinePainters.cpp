#include "linereport/LinePainters.h"

#include <QCoreApplication>

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

namespace quillex {

namespace {

constexpr double LeftMargin = 56;
constexpr double RightMargin = 16;
constexpr double TopMargin = 26;     // the legend
constexpr double BottomMargin = 44;  // the failed-test strip, the x labels and the x title

QString Num(double value, int precision = 3) { return QString::number(value, 'g', precision); }

void DrawLegend(QPainter& p, const QRectF& area, const std::vector<std::pair<QColor, QString>>& entries) {
  // Whole at any width the chart is given: from the plot's left edge when there is room,
  // else from the chart's own left edge, in a smaller face when even that is too narrow.
  p.save();
  QFont font = p.font();
  const auto widthOf = [&entries](const QFontMetricsF& fm) {
    double width = 0;
    for (const auto& entry : entries) width += 18 + fm.horizontalAdvance(entry.second) + 16;
    return width - 16;
  };
  double width = widthOf(QFontMetricsF(font));
  const double room = area.width() - RightMargin - 4;
  while (width > room && font.pointSizeF() > 6) {
    font.setPointSizeF(font.pointSizeF() - 0.5);
    width = widthOf(QFontMetricsF(font));
  }
  p.setFont(font);
  const QFontMetricsF fm(font);
  double x = area.left() + (width <= room - LeftMargin + 4 ? LeftMargin : 4);
  const double y = area.top() + 6;
  for (const auto& [colour, text] : entries) {
    p.fillRect(QRectF(x, y + 2, 14, 8), colour);
    p.setPen(Qt::black);
    p.drawText(QPointF(x + 18, y + fm.ascent() - 1), text);
    x += 18 + fm.horizontalAdvance(text) + 16;
  }
  p.restore();
}

void DrawThreshold(QPainter& p, const QRectF& plot, double y, const QColor& colour, const QString& label) {
  p.setPen(QPen(colour, 2));
  p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
  // The label on a white ground, readable over a bar or a trace of any colour.
  const QFontMetricsF fm(p.font());
  const QPointF at(plot.right() - fm.horizontalAdvance(label) - 4, y - 3);
  p.fillRect(QRectF(at.x() - 2, at.y() - fm.ascent(), fm.horizontalAdvance(label) + 4, fm.ascent() + 1), Qt::white);
  p.setPen(colour);
  p.drawText(at, label);
}

}  // namespace

QColor QualityColour(LineQuality quality) {
  switch (quality) {
    case LineQuality::Good: return {60, 160, 80};
    case LineQuality::Marginal: return {230, 160, 20};
    case LineQuality::Poor: return {210, 70, 50};
    case LineQuality::Failed: return {150, 150, 150};
  }
  return Qt::gray;
}

// ---------------------------------------------------------------------------------------
// SNR per station

SnrAxis SnrBarPainter::Axis() const {
  SnrAxis axis;
  for (const LineSample& s : samples_) {
    if (!s.ok) continue;
    axis.high = std::max(axis.high, std::ceil(s.snr / 10) * 10);
    axis.low = std::min(axis.low, std::floor(s.snr / 10) * 10);
  }
  return axis;
}

QRectF SnrBarPainter::PlotRect(const QRectF& area) const {
  return area.adjusted(LeftMargin, TopMargin, -RightMargin, -BottomMargin);
}

double SnrBarPainter::YForSnr(const QRectF& area, double snr) const {
  const QRectF plot = PlotRect(area);
  const SnrAxis axis = Axis();
  return plot.bottom() - (snr - axis.low) / (axis.high - axis.low) * plot.height();
}

double SnrBarPainter::XForBar(const QRectF& area, std::size_t index) const {
  const QRectF plot = PlotRect(area);
  const double slot = plot.width() / static_cast<double>(std::max<std::size_t>(samples_.size(), 1));
  return plot.left() + slot * (static_cast<double>(index) + 0.5);
}

void SnrBarPainter::Paint(QPainter& p, const QRectF& area) const {
  p.save();
  p.fillRect(area, Qt::white);
  const QRectF plot = PlotRect(area);
  const SnrAxis axis = Axis();
  const QFontMetricsF fm(p.font());

  // Axes and the SNR scale every 10 dB.
  p.setPen(QColor(220, 220, 220));
  for (double v = axis.low; v <= axis.high + 0.01; v += 10) p.drawLine(QPointF(plot.left(), YForSnr(area, v)), QPointF(plot.right(), YForSnr(area, v)));
  p.setPen(Qt::black);
  p.drawLine(plot.bottomLeft(), plot.topLeft());
  p.drawLine(plot.bottomLeft(), plot.bottomRight());
  for (double v = axis.low; v <= axis.high + 0.01; v += 10) {
    const QString label = Num(v);
    p.drawText(QPointF(plot.left() - fm.horizontalAdvance(label) - 6, YForSnr(area, v) + fm.ascent() / 2 - 1), label);
  }
  p.save();
  p.translate(area.left() + fm.ascent() + 2, plot.center().y());
  p.rotate(-90);
  const QString yTitle = QObject::tr("SNR (dB)");
  p.drawText(QPointF(-fm.horizontalAdvance(yTitle) / 2, 0), yTitle);
  p.restore();

  // Bars, the PER above each (as a percentage), the MAC's last bytes below.
  const double slot = plot.width() / static_cast<double>(std::max<std::size_t>(samples_.size(), 1));
  const double barWidth = std::min(slot * 0.6, 60.0);
  for (std::size_t i = 0; i < samples_.size(); ++i) {
    const LineSample& s = samples_[i];
    const double x = XForBar(area, i);
    const QString mac = QString::fromStdString(MacColonText(s.remote)).right(5);
    p.setPen(Qt::black);
    p.drawText(QPointF(x - fm.horizontalAdvance(mac) / 2, plot.bottom() + fm.ascent() + 3), mac);
    if (!s.ok) {
      const QString failed = QObject::tr("failed");
      p.setPen(FailedColour);
      p.drawText(QPointF(x - fm.horizontalAdvance(failed) / 2, plot.bottom() - 6), failed);
      p.fillRect(QRectF(x - barWidth / 2, plot.bottom() - 3, barWidth, 3), FailedColour);
      continue;
    }
    const double top = YForSnr(area, std::max(s.snr, axis.low));
    p.fillRect(QRectF(x - barWidth / 2, top, barWidth, YForSnr(area, axis.low) - top), QualityColour(s.quality));
    const QString per = QObject::tr("PER %1%").arg(Num(s.per * 100, 3));
    p.setPen(PerColour);
    p.drawText(QPointF(x - fm.horizontalAdvance(per) / 2, top - 4), per);
  }

  const QualityThresholds& t = LineThresholds;
  DrawThreshold(p, plot, YForSnr(area, t.goodSnr), ThresholdGoodColour, QObject::tr("good \u2265 %1 dB").arg(t.goodSnr));
  DrawThreshold(p, plot, YForSnr(area, t.poorSnr), ThresholdPoorColour, QObject::tr("poor < %1 dB").arg(t.poorSnr));
  DrawLegend(p, area,
             {{QualityColour(LineQuality::Good), QObject::tr("good")},
              {QualityColour(LineQuality::Marginal), QObject::tr("marginal")},
              {QualityColour(LineQuality::Poor), QObject::tr("poor")},
              {FailedColour, QObject::tr("failed")},
              {PerColour, QObject::tr("PER above bar")}});
  p.restore();
}

QString SnrBarPainter::TextAlternative() const {
  if (samples_.empty()) return QObject::tr("No station measured yet.");
  QString text;
  for (const LineSample& s : samples_) {
    const QString mac = QString::fromStdString(MacHyphenText(s.remote));
    if (s.ok) {
      text += QObject::tr("%1: SNR %2 dB, PER %3, %4. ")
                  .arg(mac, Num(s.snr), Num(s.per, 4), QString::fromUtf8(QualityWord(s.quality).data()));
    } else {
      text += QObject::tr("%1: failed, %2. ").arg(mac, QString::fromStdString(s.decidedBy));
    }
  }
  return text.trimmed();
}

// ---------------------------------------------------------------------------------------
// SNR and PER over time

TimePainter::Scale TimePainter::TimeScale() const {
  // The axis fits the data: from 0 to the last test's end (10 s at the least), rounded up
  // to a whole tick, with at most 8 ticks; seconds, minutes from 3 minutes, hours from 3.
  const double last = series_ == nullptr || series_->Buckets().empty() ? 0 : series_->Buckets().back().end;
  const double raw = std::max(10.0, last);
  Scale scale;
  scale.unit = raw >= 3 * 3600 ? 3600 : raw >= 180 ? 60 : 1;
  const double steps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1200, 3600};
  scale.step = steps[std::size(steps) - 1];
  for (double step : steps)
    if (raw / scale.unit / step <= 8) {
      scale.step = step;
      break;
    }
  scale.span = std::ceil(raw / scale.unit / scale.step - 1e-9) * scale.step * scale.unit;
  return scale;
}

double TimePainter::SpanSeconds() const { return TimeScale().span; }

SnrAxis TimePainter::Axis() const {
  SnrAxis axis;
  if (series_ == nullptr) return axis;
  for (const SeriesBucket& b : series_->Buckets()) {
    if (b.measured == 0) continue;
    axis.high = std::max(axis.high, std::ceil(b.snrMax / 10) * 10);
    axis.low = std::min(axis.low, std::floor(b.snrMin / 10) * 10);
  }
  return axis;
}

double TimePainter::PerHigh() const {
  // At least up to the poor threshold, so both PER thresholds show.
  double high = LineThresholds.poorPer * 2;
  if (series_ != nullptr)
    for (const SeriesBucket& b : series_->Buckets())
      if (b.measured > 0) high = std::max(high, b.perMax);
  return std::min(1.0, std::ceil(high * 20) / 20);
}

QRectF TimePainter::SnrRect(const QRectF& area) const {
  const QRectF plot = area.adjusted(LeftMargin, TopMargin, -RightMargin, -BottomMargin);
  return QRectF(plot.left(), plot.top(), plot.width(), plot.height() * 0.62);
}

QRectF TimePainter::PerRect(const QRectF& area) const {
  const QRectF plot = area.adjusted(LeftMargin, TopMargin, -RightMargin, -BottomMargin);
  return QRectF(plot.left(), plot.top() + plot.height() * 0.72, plot.width(), plot.height() * 0.28);
}

double TimePainter::XForSeconds(const QRectF& area, double seconds) const {
  const QRectF plot = SnrRect(area);
  return plot.left() + seconds / SpanSeconds() * plot.width();
}

double TimePainter::YForSnr(const QRectF& area, double snr) const {
  const QRectF plot = SnrRect(area);
  const SnrAxis axis = Axis();
  return plot.bottom() - (snr - axis.low) / (axis.high - axis.low) * plot.height();
}

double TimePainter::YForPer(const QRectF& area, double per) const {
  const QRectF plot = PerRect(area);
  return plot.bottom() - per / PerHigh() * plot.height();
}

void TimePainter::Paint(QPainter& p, const QRectF& area) const {
  p.save();
  p.fillRect(area, Qt::white);
  const QRectF snrPlot = SnrRect(area);
  const QRectF perPlot = PerRect(area);
  const SnrAxis axis = Axis();
  // The scales once per paint, not once per point: each is a pass over the series.
  const double perHigh = PerHigh();
  const auto ySnr = [&](double snr) { return snrPlot.bottom() - (snr - axis.low) / (axis.high - axis.low) * snrPlot.height(); };
  const auto yPer = [&](double per) { return perPlot.bottom() - per / perHigh * perPlot.height(); };
  const QFontMetricsF fm(p.font());
  const Scale scale = TimeScale();
  const double span = scale.span;
  const bool minutes = scale.unit == 60;
  const bool hours = scale.unit == 3600;

  // Grid and scales.
  p.setPen(QColor(225, 225, 225));
  for (double v = axis.low; v <= axis.high + 0.01; v += 10)
    p.drawLine(QPointF(snrPlot.left(), ySnr(v)), QPointF(snrPlot.right(), ySnr(v)));
  p.setPen(Qt::black);
  for (const QRectF& r : {snrPlot, perPlot}) {
    p.drawLine(r.bottomLeft(), r.topLeft());
    p.drawLine(r.bottomLeft(), r.bottomRight());
  }
  for (double v = axis.low; v <= axis.high + 0.01; v += 10) {
    const QString label = Num(v);
    p.drawText(QPointF(snrPlot.left() - fm.horizontalAdvance(label) - 6, ySnr(v) + fm.ascent() / 2 - 1), label);
  }
  for (double v : {0.0, perHigh}) {
    const QString label = Num(v * 100) + "%";
    p.drawText(QPointF(perPlot.left() - fm.horizontalAdvance(label) - 6, yPer(v) + fm.ascent() / 2 - 1), label);
  }
  const auto yTitle = [&](const QRectF& r, const QString& title) {
    p.save();
    p.translate(area.left() + fm.ascent() + 2, r.center().y());
    p.rotate(-90);
    p.drawText(QPointF(-fm.horizontalAdvance(title) / 2, 0), title);
    p.restore();
  };
  yTitle(snrPlot, QObject::tr("SNR (dB)"));
  yTitle(perPlot, QObject::tr("PER"));
  const double unit = scale.unit;
  const double step = scale.step;
  for (double v = 0; v <= span / unit + 1e-9; v += step) {
    const double x = XForSeconds(area, v * unit);
    const QString label = Num(v, 4);
    p.drawLine(QPointF(x, perPlot.bottom()), QPointF(x, perPlot.bottom() + 3));
    p.drawText(QPointF(x - fm.horizontalAdvance(label) / 2, perPlot.bottom() + fm.ascent() + 4), label);
  }
  const QString xTitle = hours ? QObject::tr("time (h)") : minutes ? QObject::tr("time (min)") : QObject::tr("time (s)");
  p.drawText(QPointF(perPlot.right() - fm.horizontalAdvance(xTitle), perPlot.bottom() + fm.height() + fm.ascent() + 4),
             xTitle);

  // Thresholds.
  const QualityThresholds& t = LineThresholds;
  DrawThreshold(p, snrPlot, ySnr(t.goodSnr), ThresholdGoodColour, QObject::tr("good \u2265 %1 dB").arg(t.goodSnr));
  DrawThreshold(p, snrPlot, ySnr(t.poorSnr), ThresholdPoorColour, QObject::tr("poor < %1 dB").arg(t.poorSnr));
  DrawThreshold(p, perPlot, yPer(t.goodPer), ThresholdGoodColour, QObject::tr("good < %1%").arg(t.goodPer * 100));
  DrawThreshold(p, perPlot, yPer(t.poorPer), ThresholdPoorColour, QObject::tr("poor \u2265 %1%").arg(t.poorPer * 100));

  // The samples, one min/max pair per pixel column, however many there are.
  if (series_ != nullptr && !series_->Buckets().empty()) {
    const int columns = std::max(1, static_cast<int>(snrPlot.width()));
    struct Column {
      bool measured = false, failed = false;
      double snrMin = 0, snrMax = 0, perMin = 0, perMax = 0;
    };
    std::vector<Column> cols(static_cast<std::size_t>(columns));
    for (const SeriesBucket& b : series_->Buckets()) {
      const int c = std::clamp(static_cast<int>(b.end / span * columns), 0, columns - 1);
      Column& col = cols[static_cast<std::size_t>(c)];
      if (b.failed > 0) col.failed = true;
      if (b.measured == 0) continue;
      if (!col.measured) {
        col = {true, col.failed, b.snrMin, b.snrMax, b.perMin, b.perMax};
      } else {
        col.snrMin = std::min(col.snrMin, b.snrMin);
        col.snrMax = std::max(col.snrMax, b.snrMax);
        col.perMin = std::min(col.perMin, b.perMin);
        col.perMax = std::max(col.perMax, b.perMax);
      }
    }
    const QColor snrColour(20, 20, 20);
    std::optional<QPointF> lastSnr, lastPer;
    for (int c = 0; c < columns; ++c) {
      const Column& col = cols[static_cast<std::size_t>(c)];
      const double x = snrPlot.left() + c + 0.5;
      if (col.failed) {
        // A failed test: a light band through the plots, a solid mark on the time line.
        p.fillRect(QRect(static_cast<int>(x) - 1, static_cast<int>(snrPlot.top()), 3, static_cast<int>(snrPlot.height())),
                   QColor(255, 200, 200));
        p.fillRect(QRect(static_cast<int>(x) - 2, static_cast<int>(perPlot.bottom()) + 1, 5, 8), FailedColour);
      }
      if (!col.measured) {
        // A column no test ended in keeps the trace going; a failed test breaks it.
        if (col.failed) {
          lastSnr.reset();
          lastPer.reset();
        }
        continue;
      }
      // One-pixel pens and whole-pixel rectangles keep the repaint on the fast path.
      p.setPen(QPen(snrColour, 1));
      const QPointF snrTop(x, ySnr(col.snrMax)), snrBottom(x, ySnr(col.snrMin));
      if (lastSnr) p.drawLine(*lastSnr, QPointF(x, (snrTop.y() + snrBottom.y()) / 2));
      p.drawLine(snrTop, snrBottom);
      p.fillRect(QRect(static_cast<int>(x) - 1, static_cast<int>(snrTop.y()) - 1, 3,
                       static_cast<int>(snrBottom.y() - snrTop.y()) + 3),
                 snrColour);
      lastSnr = QPointF(x, (snrTop.y() + snrBottom.y()) / 2);
      p.setPen(QPen(PerColour, 1));
      const QPointF perTop(x, yPer(col.perMax)), perBottom(x, yPer(col.perMin));
      if (lastPer) p.drawLine(*lastPer, QPointF(x, (perTop.y() + perBottom.y()) / 2));
      p.drawLine(perTop, perBottom);
      lastPer = QPointF(x, (perTop.y() + perBottom.y()) / 2);
    }
  }
  DrawLegend(p, area,
             {{QColor(20, 20, 20), QObject::tr("SNR")},
              {PerColour, QObject::tr("PER")},
              {ThresholdGoodColour, QObject::tr("good threshold")},
              {ThresholdPoorColour, QObject::tr("poor threshold")},
              {FailedColour, QObject::tr("failed test")}});
  p.restore();
}

QString TimePainter::TextAlternative() const {
  if (series_ == nullptr || series_->Buckets().empty()) return QObject::tr("No test yet.");
  int measured = 0, failed = 0;
  double low = 1e9, high = -1e9, perHigh = 0;
  for (const SeriesBucket& b : series_->Buckets()) {
    measured += b.measured;
    failed += b.failed;
    if (b.measured == 0) continue;
    low = std::min(low, b.snrMin);
    high = std::max(high, b.snrMax);
    perHigh = std::max(perHigh, b.perMax);
  }
  QString text = QObject::tr("%1 tests over %2 s, %3 failed.").arg(measured + failed).arg(Num(series_->Buckets().back().end, 5)).arg(failed);
  if (measured > 0) text += QObject::tr(" SNR from %1 to %2 dB; PER up to %3.").arg(Num(low), Num(high), Num(perHigh, 4));
  return text;
}

}  // namespace quillex
