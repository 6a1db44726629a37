// The Line Monitor view: the Diagnostic tab's A-B pair measured again and again with the
// unchanged Diagnose (src/diag/LineMonitor), back to back or every N seconds, until
// Stop or for a chosen time. A live chart of SNR and PER over time with the thresholds
// and the failed tests, and beside it the latest, minimum, average and maximum, the
// counts and the time below each threshold. Every test goes to a samples file in
// Reports as it ends; Open Samples… shows a saved one again; Save Report… writes a PDF.
#pragma once

#include <QWidget>
#include <optional>

#include "diag/LineMonitor.h"
#include "diag/LineSeries.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace quillex {

class TMainForm;
class TimeChart;

class LineMonitorView : public QWidget {
  Q_OBJECT

 public:
  explicit LineMonitorView(TMainForm& main);

  void Start();
  void Stop();
  // Shows a saved samples file; the reason when it cannot be read at all (rows that do
  // not read are named in a box and left out).
  std::optional<QString> OpenSamples(const QString& path);
  std::optional<QString> WriteReport(const QString& path) const;

  QSpinBox* EveryBox() const { return every_; }
  QSpinBox* MinutesBox() const { return minutes_; }
  QSpinBox* CountBox() const { return count_; }
  TimeChart* Chart() const { return chart_; }
  const LineStats& Stats() const { return stats_; }
  const LineSeries& Series() const { return series_; }
  QString SamplesFile() const { return samplesFile_; }
  bool Running() const { return running_; }

 private:
  void ShowStats();
  void UpdateButtons();
  void Reset();

  TMainForm& main_;
  QSpinBox* every_;
  QSpinBox* minutes_;
  QSpinBox* count_;
  QPushButton* startButton_;
  QPushButton* stopButton_;
  QPushButton* openButton_;
  QPushButton* reportButton_;
  QLabel* target_;
  QLabel* stats_label_;
  QLabel* status_;
  TimeChart* chart_;
  LineSeries series_;
  LineStats stats_;
  QString samplesFile_;
  QString interfaceText_;
  Mac local_, remote_;
  std::optional<LineSample> latest_;
  bool running_ = false;
  bool stopRequested_ = false;
};

}  // namespace quillex
