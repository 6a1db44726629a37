#include "app/LineCharts.h"

#include <QPainter>

namespace quillex {

SnrBarChart::SnrBarChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SnrBarChart"));
  setAccessibleName(tr("SNR per station chart"));
  setAccessibleDescription(TextAlternative());
}

void SnrBarChart::SetSamples(std::vector<LineSample> samples) {
  painter_.SetSamples(std::move(samples));
  setAccessibleDescription(TextAlternative());
  update();
}

void SnrBarChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, false);
  Paint(p, rect());
}

TimeChart::TimeChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TimeChart"));
  setAccessibleName(tr("SNR and PER over time chart"));
  setAccessibleDescription(TextAlternative());
}

void TimeChart::SetSeries(const LineSeries* series) {
  painter_.SetSeries(series);
  Changed();
}

// To be called after the series has been added to; the chart does not watch it, and without this
// both the picture and the spoken text would stay behind.
void TimeChart::Changed() {
  setAccessibleDescription(TextAlternative());
  update();
}

void TimeChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  Paint(p, rect());
}

}  // namespace quillex
