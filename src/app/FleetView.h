// The Fleet view: many targets upgraded at once from the Upgrade tab's interface. A list
// of MACs (typed, pasted, scanned, loaded or taken from the Upgrade tab), a worker
// count, and the run's answer to a hardware mismatch; then a row per target with its
// versions, the flash's progress, the current step, the verdict and the seconds. A row
// that did not end well is marked by colour and word; double-click or Enter opens its
// details. Stop offers to let the running targets finish (the default) or to stop their
// tools now; after a run, "Run the failed again" starts the failed and stopped targets.
//
// The run is a FleetRun (src/fleet): its workers run the unchanged Download in work
// copies of the folder, on threads of their own; their events are applied here on the
// window's thread. While it runs the main window's commands are off and its status bar
// shows the fleet's progress; the view may be closed and opened again meanwhile.
#pragma once

#include <QWidget>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "fleet/FleetList.h"
#include "fleet/FleetRun.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStyledItemDelegate;
class QTableWidget;
class QTableWidgetItem;
class QTimer;

namespace quillex {

class TMainForm;

class FleetView : public QWidget {
  Q_OBJECT

 public:
  enum Column { TargetColumn, BeforeColumn, ProgressColumn, StepColumn, AfterColumn, VerdictColumn, SecondsColumn };

  // The Progress column's percentage (an int) in its cell's data.
  static constexpr int ProgressRole = Qt::UserRole + 1;

  explicit FleetView(TMainForm& main);
  ~FleetView() override;

  bool Running() const { return running_; }
  // The run last started (null before the first); its results stay after it ended.
  const FleetRun* Run() const { return run_.get(); }
  // "5 of 16 done: 4 ok, 1 failed; 4 running"
  QString SummaryText() const;
  // The status area's words: "Fleet: 5 of 16 done, 1 failed".
  QString ProgressText() const;
  // The Stop button's question: finish the running targets, or stop their tools now.
  // For any place that offers to stop the fleet (the status bar, say).
  void AskStop();
  // The targets "Run the failed again" starts: failed and stopped ones, and refused ones
  // when the run goes on after a hardware mismatch.
  std::vector<Mac> TargetsToRunAgain() const;
  // Every tool run of the last run's targets, in the targets' order, for Tool Output.
  std::vector<std::pair<std::string, std::vector<ToolRunRecord>>> ToolRunsByTarget() const;
  // The row's progress bar, 0 to 100.
  int Progress(int row) const;

 signals:
  void SummaryChanged(const QString& text);
  void RunEnded();

 private:
  void MarkList();
  void LoadList();
  void AddUpgradeTabMac();
  void Start();
  void StartWith(const std::vector<Mac>& targets);
  void RunFailedAgain();
  void OpenDetails(int row);
  void MarkRow(int row, const FleetTargetResult& result);
  void SetProgress(int row, int percent);
  // The Step cell's tooltip: the running tool's latest output line.
  void SetStepLine(int row, const QString& line);
  static QTableWidgetItem* MakeStepCell();
  static QStyledItemDelegate* MakeProgressDelegate(QObject* parent);
  // Applies the events the workers left since the last time, in their order.
  void Deliver();
  void Apply(const FleetEvent& event);
  void UpdateSummary();
  void UpdateButtons();
  void ShowError(const QString& text);
  void ShowRefusal(const QString& text, const std::string& reason);

  TMainForm& main_;
  QPlainTextEdit* listEdit_;
  QLabel* listProblems_;
  QSpinBox* workers_;
  QCheckBox* goOn_;
  QPushButton* startButton_;
  QPushButton* stopButton_;
  QPushButton* retryButton_;
  QTableWidget* table_;
  QLabel* summary_;
  QTimer* tick_;  // takes the run's events each second while it runs
  std::mutex pendingMutex_;
  std::vector<FleetEvent> pending_;  // the workers' events not yet applied
  bool deliveryPosted_ = false;
  std::unique_ptr<FleetRun> run_;
  std::vector<FleetListLine> lines_;
  bool running_ = false;
};

// Puts "Fleet…" into the main window's Views menu and the Upgrade log's menu, and the
// fleet's progress into its status area; the view is made when first opened.
void InstallFleet(TMainForm& main);

// The fleet's tool runs grouped by target ("02-A7-3C-00-01-00" and its runs), for the
// main window `main`'s Tool Output; none before a fleet ran.
std::vector<std::pair<std::string, std::vector<ToolRunRecord>>> FleetToolRuns(const QWidget* main);

}  // namespace quillex
