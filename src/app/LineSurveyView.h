// The Line Survey view: every station the Diagnostic tab's A target sees, measured one
// after the other with the unchanged Diagnose (src/diag/LineSurvey). A row per station
// (sortable), the SNR bar chart with each PER, a row's details (its log lines, tool runs
// and failure), and Save Report… for a PDF. The run counts as the window's command:
// the main window's buttons are off meanwhile; Stop ends it after the running test.
#pragma once

#include <QWidget>
#include <vector>

#include "diag/LineSurvey.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace quillex {

class TMainForm;
class SnrBarChart;

class LineSurveyView : public QWidget {
  Q_OBJECT

 public:
  enum Column { MacColumn, SnrColumn, PerColumn, PeColumn, QualityColumn, SecondsColumn };

  explicit LineSurveyView(TMainForm& main);

  void Start();
  void Stop();
  void SaveReport();
  // Writes the report to `path`; the reason when it cannot.
  std::optional<QString> WriteReport(const QString& path) const;

  const std::vector<LineSample>& Samples() const { return samples_; }
  QTableWidget* Table() const { return table_; }
  SnrBarChart* Chart() const { return chart_; }
  bool Running() const { return running_; }

 private:
  void AddRow(const LineSample& sample);
  void FitTableWidth();
  void ShowDetails();
  void UpdateButtons();

  TMainForm& main_;
  QPushButton* startButton_;
  QPushButton* stopButton_;
  QPushButton* reportButton_;
  QLabel* status_;
  QTableWidget* table_;
  SnrBarChart* chart_;
  QPlainTextEdit* details_;
  std::vector<LineSample> samples_;
  QString interfaceText_;
  Mac local_;
  bool running_ = false;
  bool stopRequested_ = false;
};

}  // namespace quillex
