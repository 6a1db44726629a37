// The line charts, rendered to an image: the thresholds lie at their SNR and PER, a
// failed test is marked on the time line where it happened, and a station's bar takes
// its quality's colour.
#include <QImage>
#include <QPainter>
#include <QTest>

#include "app/LineCharts.h"

using namespace quillex;

namespace {

LineSample Sample(double snr, double per) {
  LineSample s;
  s.ok = true;
  s.snr = snr;
  s.per = per;
  s.quality = RateLine(snr, per);
  return s;
}

LineSample FailedSample() {
  LineSample s;
  s.quality = LineQuality::Failed;
  s.decidedBy = "Err: can't open Kernel\\snr.tmp";
  return s;
}

QImage Render(const std::function<void(QPainter&, const QRectF&)>& paint, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::magenta);
  QPainter p(&image);
  paint(p, QRectF(QPointF(0, 0), QSizeF(size)));
  return image;
}

QColor At(const QImage& image, double x, double y) { return image.pixelColor(static_cast<int>(x), static_cast<int>(y)); }

}  // namespace

class LineChartsTest : public QObject {
  Q_OBJECT

 private slots:
  void timeChartPutsThresholdsAndAFailedTestInPlace() {
    // An hour of tests every 6 s at 25 dB and PER 0.001; the one at 30 minutes failed.
    LineSeries series(256);
    for (int n = 1; n <= 600; ++n) series.Add(n * 6.0, n == 300 ? FailedSample() : Sample(25, 0.001));
    TimeChart chart;
    chart.SetSeries(&series);
    const QSize size(800, 360);
    const QImage image = Render([&](QPainter& p, const QRectF& r) { chart.Paint(p, r); }, size);
    const QRectF area(QPointF(0, 0), QSizeF(size));
    const QRectF snr = chart.SnrRect(area), per = chart.PerRect(area);

    const double left = snr.left() + 4;  // away from the labels at the right end
    QCOMPARE(At(image, left, chart.YForSnr(area, 20)), ThresholdGoodColour);
    QCOMPARE(At(image, left, chart.YForSnr(area, 12)), ThresholdPoorColour);
    QCOMPARE(At(image, left, chart.YForPer(area, 0.02)), ThresholdGoodColour);
    QCOMPARE(At(image, left, chart.YForPer(area, 0.1)), ThresholdPoorColour);
    // The failed test's mark below the time line, at 30 minutes, and nowhere else.
    const double markY = per.bottom() + 5;
    QCOMPARE(At(image, chart.XForSeconds(area, 1800), markY), FailedColour);
    QCOMPARE(At(image, chart.XForSeconds(area, 900), markY), QColor(Qt::white));
    QCOMPARE(At(image, chart.XForSeconds(area, 2700), markY), QColor(Qt::white));
    // The SNR trace at 25 dB (within the pen's width), and nothing dark at 30 dB.
    const auto darkNear = [&](double x, double y) {
      for (int dy = -2; dy <= 2; ++dy)
        if (At(image, x, y + dy).lightness() < 80) return true;
      return false;
    };
    QVERIFY(darkNear(chart.XForSeconds(area, 900), chart.YForSnr(area, 25)));
    QVERIFY(!darkNear(chart.XForSeconds(area, 900), chart.YForSnr(area, 30)));
    QVERIFY(chart.TextAlternative().contains(QStringLiteral("1 failed")));
    QCOMPARE(chart.SpanSeconds(), 3600.0);
  }

  // The time axis fits the run: a short one fills the chart, a long one ends on a tick.
  void timeAxisFitsTheRun_data() {
    QTest::addColumn<double>("lastEnd");
    QTest::addColumn<double>("span");
    QTest::newRow("sped-up run") << 1.3 << 10.0;
    QTest::newRow("20 s") << 20.0 << 20.0;
    QTest::newRow("23.4 s") << 23.4 << 25.0;
    QTest::newRow("3 min 20 s") << 200.0 << 240.0;
    QTest::newRow("an hour") << 3600.0 << 3600.0;
    QTest::newRow("4.2 h") << 4.2 * 3600 << 5.0 * 3600;
  }
  void timeAxisFitsTheRun() {
    QFETCH(double, lastEnd);
    QFETCH(double, span);
    LineSeries series;
    series.Add(lastEnd / 2, Sample(25, 0.001));
    series.Add(lastEnd, Sample(25, 0.001));
    TimeChart chart;
    chart.SetSeries(&series);
    QCOMPARE(chart.SpanSeconds(), span);
    // The last test is drawn where the axis puts it: for a 20-s run, at the right edge.
    const QSize size(800, 360);
    const QImage image = Render([&](QPainter& p, const QRectF& r) { chart.Paint(p, r); }, size);
    const QRectF area(QPointF(0, 0), QSizeF(size));
    const double x = chart.XForSeconds(area, lastEnd);
    if (lastEnd == span) QVERIFY(x >= chart.SnrRect(area).right() - 1);
    bool dark = false;
    for (int dx = -2; dx <= 1; ++dx)
      for (int dy = -2; dy <= 2; ++dy) dark = dark || At(image, x + dx, chart.YForSnr(area, 25) + dy).lightness() < 80;
    QVERIFY(dark);
  }

  void barChartColoursEachStationByItsQuality() {
    SnrBarChart chart;
    std::vector<LineSample> samples{Sample(35.2, 0), Sample(9.2, 0.18), FailedSample()};
    samples[1].remote.bytes[5] = 5;
    samples[2].remote.bytes[5] = 6;
    chart.SetSamples(samples);
    const QSize size(600, 300);
    const QImage image = Render([&](QPainter& p, const QRectF& r) { chart.Paint(p, r); }, size);
    const QRectF area(QPointF(0, 0), QSizeF(size));
    const QRectF plot = chart.PlotRect(area);

    QCOMPARE(At(image, chart.XForBar(area, 0), chart.YForSnr(area, 30)), QualityColour(LineQuality::Good));
    QCOMPARE(At(image, chart.XForBar(area, 1), chart.YForSnr(area, 5)), QualityColour(LineQuality::Poor));
    QCOMPARE(At(image, chart.XForBar(area, 1), chart.YForSnr(area, 15)), QColor(Qt::white));  // above its top
    QCOMPARE(At(image, chart.XForBar(area, 2), plot.bottom() - 2), FailedColour);
    QCOMPARE(At(image, plot.left() + 3, chart.YForSnr(area, 20)), ThresholdGoodColour);
    QCOMPARE(At(image, plot.left() + 3, chart.YForSnr(area, 12)), ThresholdPoorColour);
    const QString text = chart.TextAlternative();
    QVERIFY2(text.contains(QStringLiteral("00-00-00-00-00-05: SNR 9.2 dB, PER 0.18, poor")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("failed, Err: can't open Kernel\\snr.tmp")), qPrintable(text));
    QCOMPARE(chart.accessibleDescription(), text);
  }
};

QTEST_MAIN(LineChartsTest)
#include "LineChartsTest.moc"
