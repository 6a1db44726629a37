#include "app/FleetView.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextBlock>
#include <QVBoxLayout>

#include "app/MainForm.h"
#include "app/StatusArea.h"
#include "core/PathText.h"
#include "net/InterfaceStatus.h"
#include "platform/files.h"
#include "ui_MainForm.h"

namespace quillex {

namespace {

// A list file is a few hundred bytes; anything far bigger is not one.
constexpr std::size_t ListFileLimit = 1024 * 1024;

QString Text(const std::string& text) { return QString::fromStdString(text); }

QTableWidgetItem* Cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

FleetView::FleetView(TMainForm& main)
    : QWidget(&main, Qt::Window),
      main_(main),
      listEdit_(new QPlainTextEdit(this)),
      listProblems_(new QLabel(this)),
      workers_(new QSpinBox(this)),
      goOn_(new QCheckBox(tr("Go on when a target's hardware configuration does not match"), this)),
      startButton_(new QPushButton(tr("Start"), this)),
      stopButton_(new QPushButton(tr("Stop"), this)),
      table_(new QTableWidget(0, 7, this)),
      summary_(new QLabel(this)) {
  setObjectName(QStringLiteral("FleetView"));
  setWindowTitle(tr("Fleet Download"));
  listEdit_->setObjectName(QStringLiteral("MacListEdit"));
  listProblems_->setObjectName(QStringLiteral("ListProblems"));
  workers_->setObjectName(QStringLiteral("WorkersSpin"));
  goOn_->setObjectName(QStringLiteral("GoOnCheck"));
  startButton_->setObjectName(QStringLiteral("StartBtn"));
  stopButton_->setObjectName(QStringLiteral("StopBtn"));
  table_->setObjectName(QStringLiteral("FleetTable"));
  summary_->setObjectName(QStringLiteral("FleetSummary"));

  listEdit_->setPlaceholderText(tr("One MAC a line: 02-A7-3C-00-01-00, 02:a7:3c:00:01:01 or 02A73C000102"));
  listEdit_->setTabChangesFocus(true);
  listEdit_->setMaximumHeight(fontMetrics().lineSpacing() * 7);
  listProblems_->setTextFormat(Qt::PlainText);
  listProblems_->setWordWrap(true);
  listProblems_->setStyleSheet(QStringLiteral("color: #b00020"));
  workers_->setRange(1, FleetWorkerCap);
  workers_->setValue(4);
  goOn_->setToolTip(tr("The answer to the hardware question for every target of the run; unchecked answers No."));

  auto* loadButton = new QPushButton(tr("Load\u2026"), this);
  loadButton->setObjectName(QStringLiteral("LoadListBtn"));
  auto* addButton = new QPushButton(tr("Add the Upgrade tab's MAC"), this);
  addButton->setObjectName(QStringLiteral("AddUpgradeMacBtn"));

  table_->setHorizontalHeaderLabels({tr("Target"), tr("Version before"), tr("Progress"), tr("Step"),
                                     tr("Version after"), tr("Verdict"), tr("Seconds")});
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setWordWrap(false);
  // Fitted to the texts when rows are made and when a target ends, not on every change:
  // fitting on each progress line would measure every row each time.
  table_->horizontalHeader()->setStretchLastSection(true);

  auto* listButtons = new QVBoxLayout;
  listButtons->addWidget(loadButton);
  listButtons->addWidget(addButton);
  listButtons->addStretch();
  auto* listRow = new QHBoxLayout;
  listRow->addWidget(listEdit_, 1);
  listRow->addLayout(listButtons);
  auto* runRow = new QHBoxLayout;
  auto* workersLabel = new QLabel(tr("Workers:"), this);
  workersLabel->setBuddy(workers_);
  runRow->addWidget(workersLabel);
  runRow->addWidget(workers_);
  runRow->addSpacing(12);
  runRow->addWidget(goOn_);
  runRow->addStretch();
  runRow->addWidget(startButton_);
  runRow->addWidget(stopButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Targets, one MAC a line (typed, pasted, scanned or loaded from a file):"), this));
  layout->addLayout(listRow);
  layout->addWidget(listProblems_);
  layout->addLayout(runRow);
  layout->addWidget(table_, 1);
  layout->addWidget(summary_);
  resize(1000, 560);

  connect(listEdit_, &QPlainTextEdit::textChanged, this, &FleetView::MarkList);
  connect(loadButton, &QPushButton::clicked, this, &FleetView::LoadList);
  connect(addButton, &QPushButton::clicked, this, &FleetView::AddUpgradeTabMac);
  connect(startButton_, &QPushButton::clicked, this, &FleetView::Start);
  connect(stopButton_, &QPushButton::clicked, this, &FleetView::Stop);
  MarkList();
  UpdateButtons();
}

// The run's workers are stopped and waited for before the view goes: their events
// would come to a view that is no more.
FleetView::~FleetView() { run_.reset(); }

void FleetView::MarkList() {
  lines_ = ReadFleetList(listEdit_->toPlainText().toStdString());
  QList<QTextEdit::ExtraSelection> marks;
  QStringList problems;
  for (const FleetListLine& line : lines_) {
    if (line.mac) continue;
    QTextEdit::ExtraSelection mark;
    mark.cursor = QTextCursor(listEdit_->document()->findBlockByNumber(line.number - 1));
    mark.format.setBackground(QColor(255, 205, 210));
    mark.format.setProperty(QTextFormat::FullWidthSelection, true);
    marks << mark;
    problems << tr("Line %1: '%2' is %3; it will not run.")
                    .arg(line.number)
                    .arg(Text(line.text).left(40), Text(line.problem));
  }
  listEdit_->setExtraSelections(marks);
  listProblems_->setText(problems.join(QLatin1Char('\n')));
  listProblems_->setVisible(!problems.isEmpty());
  UpdateButtons();
}

void FleetView::LoadList() {
  const QString path = QFileDialog::getOpenFileName(this, tr("Load a list of targets"), QString(),
                                                    tr("Text files (*.txt *.csv);;All files (*)"));
  if (path.isEmpty()) return;
  // Only a regular file, read up to the limit: a FIFO or a device is refused unread.
  const auto read = platform::ReadRegularFile(std::filesystem::path(path.toStdU16String()), ListFileLimit);
  if (!read.ok()) {
    ShowError(tr("Can't open %1: %2").arg(path, QString::fromStdString(read.failure().detail)));
    return;
  }
  if (read.value().cut) {
    ShowError(tr("%1 is not a list of targets: it is larger than 1 MiB.").arg(path));
    return;
  }
  listEdit_->setPlainText(QString::fromUtf8(read.value().bytes));
}

void FleetView::AddUpgradeTabMac() {
  const auto& form = main_.Form();
  QStringList bytes;
  for (const QLineEdit* field : {form.Amac1, form.Amac2, form.Amac3, form.Amac4, form.Amac5, form.Amac6})
    bytes << field->text().trimmed().toUpper().rightJustified(2, QLatin1Char('0'));
  QString text = listEdit_->toPlainText();
  if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  listEdit_->setPlainText(text + bytes.join(QLatin1Char('-')) + QLatin1Char('\n'));
}

void FleetView::ShowError(const QString& text) {
  QMessageBox box(QMessageBox::Critical, tr("Error"), text, QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void FleetView::Start() {
  if (running_) return;
  if (main_.CommandRunning()) {
    ShowError(tr("A command is running in the main window; start the fleet once it has ended."));
    return;
  }
  const std::vector<Mac> targets = FleetListTargets(lines_);
  if (targets.empty()) {
    ShowError(tr("No target to upgrade: list one MAC a line."));
    return;
  }
  AppContext& ctx = main_.Context();
  const int row = main_.Form().IFSelectUpgrade->currentIndex();
  if (row < 0 || static_cast<std::size_t>(row) >= ctx.Interfaces.size() || !ShowInterfaceStatus(ctx, row).ready) {
    ShowError(tr("The Upgrade tab's interface is not ready."));
    return;
  }
  FleetSettings settings;
  settings.appDir = ctx.AppDir;
  settings.currentIp = ctx.Interfaces[static_cast<std::size_t>(row)].IpText;
  settings.interfaceName = ctx.Interfaces[static_cast<std::size_t>(row)].Description;
  settings.frontEnd = FrontEnd::Window;
  settings.workers = workers_->value();
  settings.goOnAfterMismatch = goOn_->isChecked();
  settings.queryVersionFirst = true;  // the rows show what each target ran before

  run_.reset();
  // Called on the workers' threads: each event is applied on the window's. A tool's raw
  // output is not shown here; its lines come as Progress.
  run_ = std::make_unique<FleetRun>(settings, targets, [this](const FleetEvent& event) {
    if (event.kind == FleetEvent::Kind::Output) return;
    QMetaObject::invokeMethod(this, [this, event] { Apply(event); }, Qt::QueuedConnection);
  });

  table_->setRowCount(static_cast<int>(targets.size()));
  for (int i = 0; i < table_->rowCount(); ++i) {
    table_->setItem(i, TargetColumn, Cell(Text(MacHyphenText(targets[static_cast<std::size_t>(i)]))));
    for (const int column : {BeforeColumn, StepColumn, AfterColumn, VerdictColumn, SecondsColumn})
      table_->setItem(i, column, Cell(QString()));
    table_->item(i, StepColumn)->setText(tr("Waiting"));
    auto* bar = new QProgressBar(table_);
    bar->setRange(0, 100);
    bar->setValue(0);
    table_->setCellWidget(i, ProgressColumn, bar);
  }
  table_->resizeColumnsToContents();
  if (const auto problem = run_->Start()) {
    run_.reset();
    table_->setRowCount(0);
    ShowError(Text(*problem));
    return;
  }
  running_ = true;
  main_.SetFleetRunning(true);
  UpdateButtons();
  UpdateSummary();
}

void FleetView::Stop() {
  if (!running_ || run_->StopRequested()) return;
  // The flash's warning whenever a flash may be running.
  const StopQuestion question = StopToolQuestion("program_flash.bat");
  QMessageBox box(QMessageBox::Warning, Text(question.caption),
                  tr("Stop every tool the fleet runs now? No further target is started.\n\n") + Text(question.text),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setObjectName(QStringLiteral("FleetStopQuestion"));
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(question.defaultYes ? QMessageBox::Yes : QMessageBox::No);
  if (box.exec() != QMessageBox::Yes || !running_) return;
  run_->Stop();
  UpdateButtons();
}

void FleetView::Apply(const FleetEvent& event) {
  if (!run_) return;
  const int row = static_cast<int>(event.target);
  auto* bar = row < table_->rowCount() ? qobject_cast<QProgressBar*>(table_->cellWidget(row, ProgressColumn)) : nullptr;
  switch (event.kind) {
    case FleetEvent::Kind::Started: table_->item(row, StepColumn)->setText(tr("Starting")); break;
    case FleetEvent::Kind::Tool:
      table_->item(row, StepColumn)->setText(Text(event.text));
      table_->item(row, BeforeColumn)->setText(Text(run_->Result(event.target).versionBefore));
      break;
    case FleetEvent::Kind::Progress:
      table_->item(row, StepColumn)->setToolTip(Text(event.text));
      if (event.percent && bar != nullptr) bar->setValue(*event.percent);
      break;
    case FleetEvent::Kind::Question:
      table_->item(row, StepColumn)->setText(event.yes ? tr("Hardware mismatch: going on")
                                                       : tr("Hardware mismatch: refused"));
      break;
    case FleetEvent::Kind::Finished: {
      const FleetTargetResult result = run_->Result(event.target);
      if (result.state == FleetState::NotRun) {
        table_->item(row, StepColumn)->setText(tr("Not started"));
        table_->item(row, VerdictColumn)->setText(tr("not run"));
        break;
      }
      table_->item(row, BeforeColumn)->setText(Text(result.versionBefore));
      table_->item(row, AfterColumn)->setText(Text(result.versionAfter));
      table_->item(row, VerdictColumn)->setText(Text(std::string(VerdictWord(result.verdict))));
      table_->item(row, VerdictColumn)->setToolTip(Text(result.decidedBy));
      // A success's closing box repeats the version; a failure's line says why.
      table_->item(row, StepColumn)->setText(result.verdict == Verdict::Ok ? tr("Done") : Text(result.decidedBy));
      table_->item(row, SecondsColumn)->setText(QString::number(result.seconds, 'f', 1));
      if (result.verdict == Verdict::Ok && bar != nullptr) bar->setValue(100);
      if (event.warning) table_->item(row, VerdictColumn)->setToolTip(Text(*event.warning));
      table_->resizeColumnsToContents();
      break;
    }
    case FleetEvent::Kind::RunEnded:
      running_ = false;
      main_.SetFleetRunning(false);
      UpdateButtons();
      UpdateSummary();
      emit RunEnded();
      return;
    default: return;
  }
  if (event.kind == FleetEvent::Kind::Started || event.kind == FleetEvent::Kind::Finished) UpdateSummary();
}

QString FleetView::SummaryText() const {
  if (!run_) return {};
  int done = 0, ok = 0, failed = 0, refused = 0, running = 0, notRun = 0;
  const auto results = run_->Results();
  for (const FleetTargetResult& result : results) {
    switch (result.state) {
      case FleetState::Running: ++running; break;
      case FleetState::NotRun: ++notRun; break;
      case FleetState::Done:
        ++done;
        if (result.verdict == Verdict::Ok) ++ok;
        if (result.verdict == Verdict::Failed) ++failed;
        if (result.verdict == Verdict::Refused) ++refused;
        break;
      case FleetState::Waiting: break;
    }
  }
  QString text = tr("%1 of %2 done: %3 ok, %4 failed").arg(done).arg(results.size()).arg(ok).arg(failed);
  if (refused > 0) text += tr(", %1 refused").arg(refused);
  if (running > 0) text += tr("; %1 running").arg(running);
  if (notRun > 0) text += tr("; %1 not run").arg(notRun);
  return text;
}

void FleetView::UpdateSummary() {
  const QString text = SummaryText();
  summary_->setText(text);
  emit SummaryChanged(text);
}

void FleetView::UpdateButtons() {
  const bool stopping = running_ && run_ && run_->StopRequested();
  startButton_->setEnabled(!running_ && !FleetListTargets(lines_).empty());
  stopButton_->setEnabled(running_ && !stopping);
  listEdit_->setReadOnly(running_);
  workers_->setEnabled(!running_);
  goOn_->setEnabled(!running_);
}

QString FleetView::ProgressText() const {
  if (!run_) return {};
  int done = 0, failed = 0;
  const auto results = run_->Results();
  for (const FleetTargetResult& result : results) {
    if (result.state != FleetState::Done) continue;
    ++done;
    if (result.verdict == Verdict::Failed) ++failed;
  }
  return tr("Fleet: %1 of %2 done, %3 failed").arg(done).arg(results.size()).arg(failed);
}

void InstallFleet(TMainForm& main) {
  // In the status area's Views menu (also by its key) and, as before, in the Upgrade log's
  // right-click menu. While a fleet runs the status area shows its progress, open view
  // or not; a click on it opens the view.
  auto* status = new LinkLabel(&main);
  status->setObjectName(QStringLiteral("FleetStatus"));
  status->setAccessibleName(QObject::tr("Fleet progress"));
  status->setAccessibleDescription(QObject::tr("The fleet's progress; opens the Fleet view"));
  status->hide();
  const auto open = [&main, status] {
    auto* view = main.findChild<FleetView*>(QStringLiteral("FleetView"));
    const bool first = view == nullptr;
    if (first) {
      view = new FleetView(main);
      QObject::connect(view, &FleetView::SummaryChanged, status, [status, view] {
        const QString text = view->ProgressText();
        status->setText(text);
        status->setToolTip(QObject::tr("%1 (%2). Click to open the Fleet view.").arg(text, view->SummaryText()));
        status->setAccessibleDescription(status->toolTip());
        // Stays after the run with its outcome, a click away from the rows.
        status->setVisible(!text.isEmpty());
      });
      // Over the main window, then kept within the screen's available area.
      view->move(main.frameGeometry().center() - QPoint(view->width() / 2, view->height() / 2));
    }
    PlaceWithinScreen(view, &main);
    view->show();
    if (first) PlaceWithinScreen(view, &main);  // again, now that its frame is known
    view->raise();
    view->activateWindow();
  };
  QObject::connect(status, &LinkLabel::Clicked, &main, open);
  QAction* action = nullptr;
  if (StatusArea* area = main.Status()) {
    area->AddTop(status, StatusArea::FleetSlot);
    action = area->Views()->AddView(QStringLiteral("FleetAction"), QObject::tr("Fleet\u2026"),
                                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
                                    QObject::tr("Fleet view: upgrade many targets at once"), open);
  } else {
    main.statusBar()->addPermanentWidget(status);
    action = new QAction(QObject::tr("Fleet\u2026"), &main);
    action->setObjectName(QStringLiteral("FleetAction"));
    QObject::connect(action, &QAction::triggered, &main, open);
  }
  action->setToolTip(QObject::tr("Upgrade many targets at once from the Upgrade tab's interface"));
  main.Form().UpgradeLogMemo->addAction(action);
}

}  // namespace quillex
