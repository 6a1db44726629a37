#include "app/LineSurveyView.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/LineCharts.h"
#include "linereport/LineReport.h"
#include "app/LineViewSupport.h"
#include "app/MainForm.h"
#include "core/PathText.h"

namespace quillex {

LineSurveyView::LineSurveyView(TMainForm& main)
    : QWidget(&main, Qt::Window),
      main_(main),
      startButton_(new QPushButton(tr("Start Survey"), this)),
      stopButton_(new QPushButton(tr("Stop"), this)),
      reportButton_(new QPushButton(tr("Save Report\u2026"), this)),
      status_(new QLabel(this)),
      table_(new QTableWidget(0, 6, this)),
      chart_(new SnrBarChart(this)),
      details_(new QPlainTextEdit(this)) {
  setObjectName(QStringLiteral("LineSurveyView"));
  setWindowTitle(tr("Line Survey"));
  setAccessibleName(tr("Line Survey"));
  startButton_->setObjectName(QStringLiteral("SurveyStartBtn"));
  stopButton_->setObjectName(QStringLiteral("SurveyStopBtn"));
  reportButton_->setObjectName(QStringLiteral("SurveyReportBtn"));
  startButton_->setToolTip(tr("List the stations the Diagnostic tab's A target sees and Diagnose each one"));
  stopButton_->setToolTip(tr("Stop after the running test (Stop Tool ends the running tool)"));
  table_->setObjectName(QStringLiteral("SurveyTable"));
  table_->setAccessibleName(tr("Stations"));
  table_->setHorizontalHeaderLabels(
      {tr("B target"), tr("SNR (dB)"), tr("PER (0-1)"), tr("PE"), tr("Quality"), tr("Seconds")});
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(false);
  table_->setSortingEnabled(true);
  details_->setObjectName(QStringLiteral("SurveyDetails"));
  details_->setAccessibleName(tr("Details of the chosen station"));
  details_->setReadOnly(true);
  status_->setObjectName(QStringLiteral("SurveyStatus"));
  status_->setWordWrap(true);
  auto* legend = new QLabel(tr("Thresholds: %1").arg(QString::fromStdString(ThresholdsText())), this);
  legend->setWordWrap(true);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(startButton_);
  buttons->addWidget(stopButton_);
  buttons->addStretch(1);
  buttons->addWidget(reportButton_);
  auto* split = new QSplitter(Qt::Vertical, this);
  auto* top = new QSplitter(Qt::Horizontal, split);
  top->addWidget(table_);
  top->addWidget(chart_);
  split->addWidget(top);
  split->addWidget(details_);
  // The table keeps the room its columns ask for; the chart, its legend above all, takes
  // the rest.
  top->setStretchFactor(0, 0);
  top->setStretchFactor(1, 1);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(status_);
  layout->addWidget(split, 1);
  layout->addWidget(legend);
  resize(1040, 640);
  // Before the first row, each column is as wide as its heading or a typical value, so
  // the empty table already shows every heading whole, Quality and Seconds included.
  const QStringList typical{QStringLiteral("02-A7-3C-00-00-00"), QStringLiteral("35.2"), QStringLiteral("0.0123"),
                            QStringLiteral("16MBd/8bpb/Mask2"), QStringLiteral("marginal"), QStringLiteral("3.0")};
  const int padding = 2 * table_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) + 12;
  for (int column = 0; column < table_->columnCount(); ++column) {
    table_->setColumnWidth(column, std::max(table_->horizontalHeader()->sectionSizeHint(column),
                                            table_->fontMetrics().horizontalAdvance(typical[column]) + padding));
  }
  FitTableWidth();

  connect(startButton_, &QPushButton::clicked, this, [this] { main_.Guard().Run("SurveyStart", [this] { Start(); }); });
  connect(stopButton_, &QPushButton::clicked, this, [this] { Stop(); });
  connect(reportButton_, &QPushButton::clicked, this, [this] { main_.Guard().Run("SurveyReport", [this] { SaveReport(); }); });
  connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { ShowDetails(); });
  status_->setText(tr("Uses the Diagnostic tab's interface, A target and PE setting."));
  UpdateButtons();
}

// Must follow each change of running_, stopRequested_ or samples_. A report needs at least one
// sample and no survey under way, so it never shows a half-finished list.
void LineSurveyView::UpdateButtons() {
  startButton_->setEnabled(!running_);
  stopButton_->setEnabled(running_ && !stopRequested_);
  reportButton_->setEnabled(!running_ && !samples_.empty());
}

// The survey goes on until RunSurvey asks the stopRequested callback; running_ is cleared only
// when Start has returned from it. Samples gathered so far are kept.
void LineSurveyView::Stop() {
  stopRequested_ = true;
  status_->setText(tr("Stopping after the running test\u2026"));
  UpdateButtons();
}

void LineSurveyView::AddRow(const LineSample& s) {
  const bool sorting = table_->isSortingEnabled();
  table_->setSortingEnabled(false);
  const int row = table_->rowCount();
  table_->insertRow(row);
  auto* mac = new NumberItem(QString::fromStdString(MacHyphenText(s.remote)), static_cast<double>(samples_.size() - 1));
  mac->setData(Qt::UserRole + 1, static_cast<int>(samples_.size() - 1));
  table_->setItem(row, MacColumn, mac);
  table_->setItem(row, SnrColumn, new NumberItem(SnrText(s), s.ok ? s.snr : -1000));
  table_->setItem(row, PerColumn, new NumberItem(PerText(s), s.ok ? s.per : 1000));
  table_->setItem(row, PeColumn, new QTableWidgetItem(QString::fromStdString(s.pe)));
  // Sorted up, the worst line comes first: failed, poor, marginal, good.
  const double rank = s.quality == LineQuality::Failed ? 0 : 4 - static_cast<double>(s.quality) - 1;
  auto* quality = new NumberItem(QualityText(s), rank);
  quality->setForeground(s.ok ? QBrush(Qt::black) : QBrush(FailedColour));
  quality->setBackground(QualityColour(s.quality).lighter(170));
  quality->setToolTip(QualityText(s));
  table_->setItem(row, QualityColumn, quality);
  table_->setItem(row, SecondsColumn, new NumberItem(QString::number(s.seconds, 'f', 1), s.seconds));
  table_->setSortingEnabled(sorting);
  table_->resizeColumnsToContents();  // a MAC or a failure is never cut
  FitTableWidth();
}

void LineSurveyView::FitTableWidth() {
  // The table asks for the room of all its columns, so Quality and Seconds are seen
  // without scrolling; a long failure text may take at most most of the view.
  int wanted = 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width();
  for (int column = 0; column < table_->columnCount(); ++column) wanted += table_->columnWidth(column);
  table_->setMinimumWidth(std::max(table_->minimumWidth(), std::min(wanted, width() * 3 / 5)));
}

// Finds the sample through the index stored in the row's first cell, which holds whatever the
// sorting. An empty selection leaves the last details in place.
void LineSurveyView::ShowDetails() {
  const auto selected = table_->selectedItems();
  if (selected.isEmpty()) return;
  const QTableWidgetItem* mac = table_->item(selected.front()->row(), MacColumn);
  const int index = mac->data(Qt::UserRole + 1).toInt();
  // Start empties samples_ before it removes the rows, so a selection change in between can still
  // bring an old index; the range check drops it.
  if (index >= 0 && static_cast<std::size_t>(index) < samples_.size())
    details_->setPlainText(SampleDetails(samples_[static_cast<std::size_t>(index)]));
}

// Runs the whole survey inside one RunCommand call and returns when it is over. Old results are
// cleared only once the Diagnostic tab has been read, so a wrong entry there does not cost the
// last survey.
void LineSurveyView::Start() {
  // Without this a second call during a survey would reach the end of the method and set running_
  // to false while the first is still at work.
  if (running_) return;
  const bool ran = main_.RunCommand([this] {
    if (!ReadDiagnosticTab(main_)) return;
    running_ = true;
    stopRequested_ = false;
    samples_.clear();
    table_->setRowCount(0);
    details_->clear();
    chart_->SetSamples({});
    interfaceText_ = DiagnosticInterfaceText(main_);
    UpdateButtons();
    SurveyEvents events;
    // The A target is stored as soon as it is known, before the first test starts.
    events.listed = [this](const Mac& local, const std::vector<Mac>& stations) {
      local_ = local;
      status_->setText(tr("A target %1 sees %n station(s).", nullptr, static_cast<int>(stations.size()))
                           .arg(QString::fromStdString(MacHyphenText(local))));
    };
    events.started = [this](std::size_t index, const Mac& station) {
      status_->setText(tr("Testing %1 (%2)\u2026").arg(QString::fromStdString(MacHyphenText(station))).arg(index + 1));
    };
    // The order counts: AddRow takes its index from the size of samples_, so the sample goes in
    // first. The chart receives its own copy of the whole list each time.
    events.finished = [this](std::size_t, const LineSample& sample) {
      samples_.push_back(sample);
      AddRow(sample);
      chart_->SetSamples(samples_);
    };
    events.stopRequested = [this] { return stopRequested_; };
    const SurveyResult result = RunSurvey(
        main_.Context(),
        {DiagnosticPeSetting(main_), DecimalSeparator(), interfaceText_.toStdString(), &main_.Jobs()}, events);
    local_ = result.local;
    // Without a list or with an empty one there was nothing to test, so the reason from the
    // listing is shown in place of a count.
    if (!result.listed || result.stations.empty()) {
      status_->setText(QString::fromStdString(result.listFailure));
    } else {
      int failed = 0;
      for (const LineSample& s : samples_) failed += s.ok ? 0 : 1;
      // After a stop the two numbers differ: three tests done out of eight stations read "3 of 8
      // station(s) tested", with the note that it was stopped.
      status_->setText(tr("%1 of %2 station(s) tested, %3 failed%4.")
                           .arg(samples_.size())
                           .arg(result.stations.size())
                           .arg(failed)
                           .arg(result.stopped ? tr(" (stopped)") : QString()));
    }
  });
  // The survey was refused because of another command; the earlier table and samples are
  // unchanged.
  if (!ran) status_->setText(tr("Another command is running; start the survey once it has ended."));
  running_ = false;
  UpdateButtons();
}

std::optional<QString> LineSurveyView::WriteReport(const QString& path) const {
  return WriteLineReport(path, SurveyReportContent({interfaceText_, local_, main_.Context().AppDir}, samples_, chart_->Painter()));
}

// A cancelled dialog gives an empty path and ends quietly, though the Reports folder has been made
// by then. The time in the suggested name keeps one report from being offered the name of an
// earlier one.
void LineSurveyView::SaveReport() {
  const QString folder = QString::fromStdString(PathText(main_.Context().AppDir / "Reports"));
  QDir().mkpath(folder);
  const QString suggested =
      QDir(folder).filePath(QStringLiteral("line-survey-%1.pdf").arg(QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss")));
  const QString path = QFileDialog::getSaveFileName(this, tr("Save Report"), suggested, tr("PDF files (*.pdf)"));
  if (path.isEmpty()) return;
  if (const auto error = WriteReport(path)) {
    QMessageBox box(QMessageBox::Critical, tr("Error"),
                    tr("Can't save the report to %1: %2").arg(QDir::toNativeSeparators(path), *error), QMessageBox::Ok, this);
    // Keeps Qt from treating a path or error text that looks like HTML as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
}

}  // namespace quillex
