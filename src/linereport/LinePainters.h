// The line charts' drawing, with QPainter only: the survey's SNR bar per station (PER
// marked on each bar) and the monitor's SNR and PER over time. Each painter draws into
// any rectangle of any painter, so the same drawing goes on screen (the widgets in
// app/LineCharts), into an image for the tests and into the PDF report, the command
// line's included. Needs QtGui, never QtWidgets.
//
// Both carry axes with units, the quality thresholds, a legend, and a text alternative
// that a screen reader reads instead.
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <vector>

#include "diag/LineQuality.h"
#include "diag/LineSeries.h"
#include "diag/LineTest.h"

class QPainter;

namespace quillex {

// The colours the charts and the tables share.
QColor QualityColour(LineQuality quality);
inline const QColor ThresholdGoodColour{0, 110, 40};
inline const QColor ThresholdPoorColour{190, 30, 30};
inline const QColor FailedColour{200, 0, 0};
inline const QColor PerColour{30, 80, 200};

// The SNR axis both charts use: 0 to 40 dB, stretched when a value goes beyond it.
struct SnrAxis {
  double low = 0;
  double high = 40;
};

class SnrBarPainter {
 public:
  void SetSamples(std::vector<LineSample> samples) { samples_ = std::move(samples); }
  const std::vector<LineSample>& Samples() const { return samples_; }

  // Draws the chart into `area` of `painter`.
  void Paint(QPainter& painter, const QRectF& area) const;
  // Where Paint puts things for an area: the plot rectangle, the y of an SNR value and
  // the horizontal centre of bar `index`.
  QRectF PlotRect(const QRectF& area) const;
  double YForSnr(const QRectF& area, double snr) const;
  double XForBar(const QRectF& area, std::size_t index) const;
  // What a screen reader reads: one sentence per station.
  QString TextAlternative() const;

 private:
  SnrAxis Axis() const;
  std::vector<LineSample> samples_;
};

class TimePainter {
 public:
  // The series is owned by the caller and read on every paint.
  void SetSeries(const LineSeries* series) { series_ = series; }
  const LineSeries* Series() const { return series_; }

  void Paint(QPainter& painter, const QRectF& area) const;
  // The SNR plot (upper) and the PER plot (lower) within an area, and the mappings.
  QRectF SnrRect(const QRectF& area) const;
  QRectF PerRect(const QRectF& area) const;
  double XForSeconds(const QRectF& area, double seconds) const;
  double YForSnr(const QRectF& area, double snr) const;
  double YForPer(const QRectF& area, double per) const;
  // The time span shown: from 0 to the last bucket's end (at least 10 s), rounded up to
  // the next tick of the time axis.
  double SpanSeconds() const;
  QString TextAlternative() const;

 private:
  struct Scale {
    double span = 10;  // seconds
    double unit = 1;   // seconds per axis unit: 1, 60 or 3600
    double step = 1;   // axis units between ticks
  };
  Scale TimeScale() const;
  SnrAxis Axis() const;
  double PerHigh() const;
  const LineSeries* series_ = nullptr;
};

}  // namespace quillex
