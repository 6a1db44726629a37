// The line charts on screen: small widgets over the painters of linereport/LinePainters
// (the survey's SNR bar per station, the monitor's SNR and PER over time). The drawing
// itself lives there, so the PDF report, the command line's included, draws the same.
// Each widget keeps its accessible description in step with its data.
#pragma once

#include <QWidget>
#include <vector>

#include "linereport/LinePainters.h"

namespace quillex {

class SnrBarChart : public QWidget {
  Q_OBJECT
 public:
  explicit SnrBarChart(QWidget* parent = nullptr);
  void SetSamples(std::vector<LineSample> samples);
  const std::vector<LineSample>& Samples() const { return painter_.Samples(); }
  const SnrBarPainter& Painter() const { return painter_; }

  void Paint(QPainter& painter, const QRectF& area) const { painter_.Paint(painter, area); }
  QRectF PlotRect(const QRectF& area) const { return painter_.PlotRect(area); }
  double YForSnr(const QRectF& area, double snr) const { return painter_.YForSnr(area, snr); }
  double XForBar(const QRectF& area, std::size_t index) const { return painter_.XForBar(area, index); }
  QString TextAlternative() const { return painter_.TextAlternative(); }

  QSize sizeHint() const override { return {560, 260}; }
  QSize minimumSizeHint() const override { return {320, 180}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SnrBarPainter painter_;
};

class TimeChart : public QWidget {
  Q_OBJECT
 public:
  explicit TimeChart(QWidget* parent = nullptr);
  // The series is owned by the caller and read on every paint; call Changed after adding.
  void SetSeries(const LineSeries* series);
  void Changed();
  const TimePainter& Painter() const { return painter_; }

  void Paint(QPainter& painter, const QRectF& area) const { painter_.Paint(painter, area); }
  QRectF SnrRect(const QRectF& area) const { return painter_.SnrRect(area); }
  QRectF PerRect(const QRectF& area) const { return painter_.PerRect(area); }
  double XForSeconds(const QRectF& area, double seconds) const { return painter_.XForSeconds(area, seconds); }
  double YForSnr(const QRectF& area, double snr) const { return painter_.YForSnr(area, snr); }
  double YForPer(const QRectF& area, double per) const { return painter_.YForPer(area, per); }
  double SpanSeconds() const { return painter_.SpanSeconds(); }
  QString TextAlternative() const { return painter_.TextAlternative(); }

  QSize sizeHint() const override { return {640, 320}; }
  QSize minimumSizeHint() const override { return {360, 220}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TimePainter painter_;
};

}  // namespace quillex
