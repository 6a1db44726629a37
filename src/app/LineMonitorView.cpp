#include "app/LineMonitorView.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTextDocumentFragment>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/LineCharts.h"
#include "linereport/LineReport.h"
#include "app/LineViewSupport.h"
#include "app/MainForm.h"
#include "core/PathText.h"
#include "diag/SamplesFile.h"

namespace quillex {

namespace {

// Plain text is forced because the message can hold paths and error texts; with Qt's automatic
// detection, one that looks like HTML would be rendered instead of shown as it is. The box is
// modal, so the caller goes on only after it is closed.
void ErrorBox(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, QObject::tr("Error"), text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace

// Qt::Window gives the view a window of its own although the main form is its parent, so it is
// still destroyed together with that form.
LineMonitorView::LineMonitorView(TMainForm& main)
    : QWidget(&main, Qt::Window),
      main_(main),
      every_(new QSpinBox(this)),
      minutes_(new QSpinBox(this)),
      count_(new QSpinBox(this)),
      startButton_(new QPushButton(tr("Start Monitor"), this)),
      stopButton_(new QPushButton(tr("Stop"), this)),
      openButton_(new QPushButton(tr("Open Samples\u2026"), this)),
      reportButton_(new QPushButton(tr("Save Report\u2026"), this)),
      target_(new QLabel(this)),
      stats_label_(new QLabel(this)),
      status_(new QLabel(this)),
      chart_(new TimeChart(this)) {
  setObjectName(QStringLiteral("LineMonitorView"));
  setWindowTitle(tr("Line Monitor"));
  setAccessibleName(tr("Line Monitor"));
  every_->setObjectName(QStringLiteral("MonitorEvery"));
  every_->setRange(0, 3600);
  // Qt shows the special text in place of the lowest value, which is why these three ranges start
  // at 0. Start reads 0 minutes or 0 tests as no limit.
  every_->setSpecialValueText(tr("back to back"));
  every_->setSuffix(tr(" s"));
  every_->setAccessibleName(tr("Start a test every, in seconds (0: back to back)"));
  minutes_->setObjectName(QStringLiteral("MonitorMinutes"));
  minutes_->setRange(0, 24 * 60);
  minutes_->setSpecialValueText(tr("until stopped"));
  minutes_->setSuffix(tr(" min"));
  minutes_->setAccessibleName(tr("Run for, in minutes (0: until stopped)"));
  count_->setObjectName(QStringLiteral("MonitorCount"));
  count_->setRange(0, 1000000);
  count_->setSpecialValueText(tr("no limit"));
  count_->setAccessibleName(tr("Number of tests (0: no limit)"));
  startButton_->setObjectName(QStringLiteral("MonitorStartBtn"));
  stopButton_->setObjectName(QStringLiteral("MonitorStopBtn"));
  openButton_->setObjectName(QStringLiteral("MonitorOpenBtn"));
  reportButton_->setObjectName(QStringLiteral("MonitorReportBtn"));
  startButton_->setToolTip(tr("Diagnose the Diagnostic tab's A and B targets again and again"));
  stopButton_->setToolTip(tr("Stop after the running test (Stop Tool ends the running tool)"));
  stats_label_->setObjectName(QStringLiteral("MonitorStats"));
  stats_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  stats_label_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  stats_label_->setWordWrap(true);
  stats_label_->setFixedWidth(320);  // the chart takes the rest
  status_->setObjectName(QStringLiteral("MonitorStatus"));
  status_->setWordWrap(true);
  target_->setWordWrap(true);
  // The chart keeps this pointer, so series_ is cleared and refilled in place and never handed
  // over again. Each change to it needs chart_->Changed() afterwards.
  chart_->SetSeries(&series_);
  auto* legend = new QLabel(tr("Thresholds: %1").arg(QString::fromStdString(ThresholdsText())), this);
  legend->setWordWrap(true);

  auto* settings = new QFormLayout;
  settings->addRow(tr("Every:"), every_);
  settings->addRow(tr("For:"), minutes_);
  settings->addRow(tr("Tests:"), count_);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(startButton_);
  buttons->addWidget(stopButton_);
  buttons->addWidget(openButton_);
  buttons->addWidget(reportButton_);
  auto* top = new QHBoxLayout;
  top->addLayout(settings);
  top->addLayout(buttons);
  top->addWidget(target_, 1);
  auto* middle = new QHBoxLayout;
  middle->addWidget(chart_, 1);
  middle->addWidget(stats_label_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(status_);
  layout->addLayout(middle, 1);
  layout->addWidget(legend);
  resize(1080, 620);

  connect(startButton_, &QPushButton::clicked, this, [this] { main_.Guard().Run("MonitorStart", [this] { Start(); }); });
  // Stop skips the guard that the other buttons use: it only sets a flag and updates the window,
  // and it has to work while Start is still inside RunMonitor.
  connect(stopButton_, &QPushButton::clicked, this, [this] { Stop(); });
  connect(openButton_, &QPushButton::clicked, this, [this] {
    main_.Guard().Run("MonitorOpen", [this] {
      const QString path = QFileDialog::getOpenFileName(
          this, tr("Open Samples"), QString::fromStdString(PathText(main_.Context().AppDir / "Reports")),
          tr("Samples files (*.csv)"));
      if (path.isEmpty()) return;
      if (const auto error = OpenSamples(path)) ErrorBox(this, *error);
    });
  });
  connect(reportButton_, &QPushButton::clicked, this, [this] {
    main_.Guard().Run("MonitorReport", [this] {
      const QString folder = QString::fromStdString(PathText(main_.Context().AppDir / "Reports"));
      // The folder is made first so that the suggested path points to a place that exists, even
      // before anything was saved there.
      QDir().mkpath(folder);
      const QString suggested = QDir(folder).filePath(
          QStringLiteral("line-monitor-%1.pdf").arg(QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss")));
      const QString path = QFileDialog::getSaveFileName(this, tr("Save Report"), suggested, tr("PDF files (*.pdf)"));
      if (path.isEmpty()) return;
      if (const auto error = WriteReport(path))
        ErrorBox(this, tr("Can't save the report to %1: %2").arg(QDir::toNativeSeparators(path), *error));
    });
  });
  target_->setText(tr("Monitors the Diagnostic tab's A and B targets on its interface, with its PE setting."));
  ShowStats();
  UpdateButtons();
}

// To be called after each change of running_, stopRequested_ or the test count, because nothing
// else keeps the buttons in step. Settings and Open Samples are locked during a run, since opening
// a file would reset the series that the run is using. A second Stop is pointless, so the first
// one disables the button.
void LineMonitorView::UpdateButtons() {
  startButton_->setEnabled(!running_);
  stopButton_->setEnabled(running_ && !stopRequested_);
  openButton_->setEnabled(!running_);
  reportButton_->setEnabled(!running_ && stats_.tests > 0);
  every_->setEnabled(!running_);
  minutes_->setEnabled(!running_);
  count_->setEnabled(!running_);
}

// Only asks for the end: RunMonitor gets the flag through the stopRequested callback, and running_
// stays true until Start has come back from it. Start clears the flag again for the next run.
void LineMonitorView::Stop() {
  stopRequested_ = true;
  status_->setText(tr("Stopping after the running test\u2026"));
  UpdateButtons();
}

// Empties the measured data but leaves samplesFile_ and the labels alone; both callers set those
// themselves afterwards.
void LineMonitorView::Reset() {
  series_.Clear();
  stats_ = LineStats();
  latest_.reset();
  chart_->Changed();
}

void LineMonitorView::ShowStats() {
  const LineStats& s = stats_;
  QString text = tr("<table cellspacing=4><tr><th></th><th>SNR (dB)</th><th>PER (0-1)</th></tr>");
  const auto row = [&](const QString& name, const std::optional<double>& snr, const std::optional<double>& per) {
    text += QStringLiteral("<tr><td>%1</td><td align=right>%2</td><td align=right>%3</td></tr>").arg(name, ValueText(snr), ValueText(per));
  };
  row(tr("Latest"), s.snr.latest, s.per.latest);
  row(tr("Minimum"), s.snr.min, s.per.min);
  row(tr("Average"), s.snr.Average(), s.per.Average());
  row(tr("Maximum"), s.snr.max, s.per.max);
  text += QStringLiteral("</table><p>");
  text += tr("Tests: %1, failed: %2<br>").arg(s.tests).arg(s.failures);
  text += tr("Below good: %1 of %2<br>").arg(DurationText(s.SecondsBelowGood()), DurationText(s.totalSeconds));
  text += tr("Poor or failed: %1").arg(DurationText(s.SecondsPoorOrWorse()));
  if (latest_ && !latest_->ok) text += tr("<br><font color=#c00000>Last test failed: %1</font>").arg(QString::fromStdString(latest_->decidedBy).toHtmlEscaped());
  if (!samplesFile_.isEmpty()) text += tr("<br>Samples: %1").arg(QDir::toNativeSeparators(samplesFile_).toHtmlEscaped());
  text += QStringLiteral("</p>");
  stats_label_->setText(text);
  stats_label_->setAccessibleDescription(QTextDocumentFragment::fromHtml(text).toPlainText());
}

// Runs the whole monitor inside one RunCommand call and returns when it has ended. The checks come
// before Reset, so a tab that can't be read or a B target equal to A leaves the earlier results on
// show.
void LineMonitorView::Start() {
  // A second call during a run has to leave here: the end of this method sets running_ to false,
  // which would unlock the buttons while the first run is still going.
  if (running_) return;
  const bool ran = main_.RunCommand([this] {
    if (!ReadDiagnosticTab(main_)) return;
    AppContext& ctx = main_.Context();
    // Compared only after ReadDiagnosticTab has succeeded, so that the addresses are those now in
    // the tab.
    if (ctx.LocalMac == ctx.RemoteMac) {
      ErrorBox(this, tr("The B target is the A target: set the Diagnostic tab's B target (the query finds it)."));
      return;
    }
    running_ = true;
    stopRequested_ = false;
    Reset();
    local_ = ctx.LocalMac;
    remote_ = ctx.RemoteMac;
    interfaceText_ = DiagnosticInterfaceText(main_);
    target_->setText(tr("A target %1 \u2192 B target %2 on %3")
                         .arg(QString::fromStdString(MacHyphenText(local_)), QString::fromStdString(MacHyphenText(remote_)),
                              interfaceText_));
    UpdateButtons();
    MonitorSettings settings;
    settings.remote = remote_;
    settings.test = {DiagnosticPeSetting(main_), DecimalSeparator(), interfaceText_.toStdString(), &main_.Jobs()};
    settings.every = std::chrono::seconds(every_->value());
    // A zero is not passed on: the setting keeps its default and the run has no such limit. With
    // both a time and a count given, both are handed over.
    if (minutes_->value() > 0) settings.duration = std::chrono::minutes(minutes_->value());
    if (count_->value() > 0) settings.count = count_->value();
    // The name is fixed before the first test and kept in samplesFile_, so the statistics panel
    // can show it from the first result on.
    settings.samplesFile = SamplesFilePath(ctx.AppDir, remote_, std::chrono::system_clock::now());
    samplesFile_ = QString::fromStdString(PathText(settings.samplesFile));
    MonitorEvents events;
    events.started = [this](long n) { status_->setText(tr("Test %1 running\u2026").arg(n)); };
    // The statistics arrive as totals so far and replace stats_ instead of being added to it. The
    // view adds no point to series_ itself in a live run; it passed the series to RunMonitor and
    // only tells the chart to read it again.
    events.finished = [this](const LineSample& sample, const LineStats& stats) {
      stats_ = stats;
      latest_ = sample;
      chart_->Changed();
      ShowStats();
    };
    // Later progress messages replace the text but not the style, so the red stays as a sign that
    // a file problem occurred in this run.
    events.fileProblem = [this](const std::string& problem) {
      status_->setText(QString::fromStdString(problem));
      status_->setStyleSheet(QStringLiteral("color: #c00000"));
    };
    events.stopRequested = [this] { return stopRequested_; };
    // Removes the red that a file problem in an earlier run may have left; it must happen before
    // RunMonitor, whose callback can set it again.
    status_->setStyleSheet(QString());
    const MonitorResult result = RunMonitor(ctx, settings, events, &series_);
    stats_ = result.stats;
    // Results that did not reach the file are reported in a box, since a status line is easily
    // missed after a long run. The usual closing summary is left out then.
    if (result.unwritten > 0) {
      ErrorBox(this, QString::fromStdString(result.fileProblem));
    } else {
      status_->setText(tr("%1 test(s), %2 failed%3.").arg(stats_.tests).arg(stats_.failures).arg(result.stopped ? tr(" (stopped)") : QString()));
    }
    ShowStats();
  });
  // The command was refused, so none of the steps above ran and the old results are still shown.
  if (!ran) status_->setText(tr("Another command is running; start the monitor once it has ended."));
  running_ = false;
  UpdateButtons();
}

// Replays a saved file through the same statistics and series as a live run. A returned text means
// nothing was read and the shown data is untouched, because Reset comes after that check. Single
// bad rows are no failure: they are listed in a box and the result is still empty.
std::optional<QString> LineMonitorView::OpenSamples(const QString& path) {
  std::string error;
  const auto read = ReadSamplesFile(PathFromText(path.toStdString()), error);
  if (!read) return QString::fromStdString(error);
  Reset();
  std::optional<std::chrono::system_clock::time_point> first, previous;
  for (const LineSample& s : read->samples) {
    // The file keeps each test's end; the chart's time runs from the first test's start.
    if (!first) first = s.time - std::chrono::milliseconds(static_cast<long>(s.seconds * 1000));
    // If the first test took 3 s and ended at 10:00:03, time zero is 10:00:00 and its point lies
    // at 3. A second test that ended at 10:00:33 lies at 33.
    const double at = std::chrono::duration<double>(s.time - *first).count();
    // A test stands for the time since the one before it ended, pauses included: in that example
    // the second covers 30 s, even if it ran for only 3. The first has no predecessor and covers
    // its own length.
    const double covered = previous ? std::chrono::duration<double>(s.time - *previous).count() : s.seconds;
    previous = s.time;
    // Stored times come from the system clock, which may have been set back between two tests. The
    // limit at zero keeps such a row from taking time off the totals.
    stats_.Add(s, std::max(0.0, covered));
    series_.Add(std::max(0.0, at), s);
    latest_ = s;
  }
  samplesFile_ = path;
  const QString name = QFileInfo(path).fileName();
  target_->setText(tr("Saved samples: %1").arg(name));
  chart_->Changed();
  ShowStats();
  UpdateButtons();
  if (!read->problems.empty()) {
    QString text = tr("%1 row(s) of %2 could not be read and are not shown:\n").arg(read->problems.size()).arg(name);
    // At most 20 reasons are listed so the box stays on the screen; with 25 bad rows the last line
    // says that 5 more exist.
    for (std::size_t i = 0; i < read->problems.size() && i < 20; ++i) text += QString::fromStdString(read->problems[i]) + "\n";
    if (read->problems.size() > 20) text += tr("\u2026 and %1 more.").arg(read->problems.size() - 20);
    // The status line takes only the first line of the text, the count, and leaves the reasons to
    // the box.
    status_->setText(text.section('\n', 0, 0));
    ErrorBox(this, text.trimmed());
  } else {
    status_->setText(tr("%1 test(s) read from %2.").arg(read->samples.size()).arg(name));
  }
  return std::nullopt;
}

std::optional<QString> LineMonitorView::WriteReport(const QString& path) const {
  return WriteLineReport(path, MonitorReportContent({interfaceText_, local_, main_.Context().AppDir}, remote_, stats_,
                                                    samplesFile_, chart_->Painter()));
}

}  // namespace quillex
