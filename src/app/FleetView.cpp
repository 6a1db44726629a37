#include "app/FleetView.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include "app/MainForm.h"
#include "app/MessageDetails.h"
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
      stopButton_(new QPushButton(tr("Stop\u2026"), this)),
      retryButton_(new QPushButton(tr("Run the failed again"), this)),
      table_(new QTableWidget(0, 7, this)),
      summary_(new QLabel(this)),
      tick_(new QTimer(this)) {
  setObjectName(QStringLiteral("FleetView"));
  tick_->setInterval(1000);
  connect(tick_, &QTimer::timeout, this, &FleetView::Deliver);
  setWindowTitle(tr("Fleet Download"));
  listEdit_->setObjectName(QStringLiteral("MacListEdit"));
  listProblems_->setObjectName(QStringLiteral("ListProblems"));
  workers_->setObjectName(QStringLiteral("WorkersSpin"));
  goOn_->setObjectName(QStringLiteral("GoOnCheck"));
  startButton_->setObjectName(QStringLiteral("StartBtn"));
  stopButton_->setObjectName(QStringLiteral("StopBtn"));
  stopButton_->setToolTip(tr("Let the running targets finish and start no more, or stop their tools now"));
  retryButton_->setObjectName(QStringLiteral("RetryFailedBtn"));
  retryButton_->setToolTip(tr("A new run of the failed and stopped targets (and of the refused ones when the run "
                              "goes on after a hardware mismatch)"));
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
  table_->setTextElideMode(Qt::ElideRight);
  // Fixed columns: a long step is elided (its full text is the cell's tooltip) and never
  // pushes the verdict and the seconds out of sight; the step takes what room is left.
  auto* header = table_->horizontalHeader();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setSectionResizeMode(StepColumn, QHeaderView::Stretch);
  const QFontMetrics metrics(table_->font());
  const int pad = metrics.averageCharWidth() * 3;
  table_->setColumnWidth(TargetColumn, metrics.horizontalAdvance(QStringLiteral("02-A7-3C-00-00-00")) + pad);
  table_->setColumnWidth(BeforeColumn, metrics.averageCharWidth() * 24 + pad);
  table_->setColumnWidth(AfterColumn, metrics.averageCharWidth() * 24 + pad);
  table_->setColumnWidth(ProgressColumn, metrics.averageCharWidth() * 12 + pad);
  table_->setColumnWidth(VerdictColumn,
                         std::max(metrics.horizontalAdvance(tr("Verdict")), metrics.horizontalAdvance(tr("stopped"))) + pad);
  table_->setColumnWidth(SecondsColumn, metrics.horizontalAdvance(tr("Seconds")) + pad);
  table_->setToolTip(tr("Double-click a row, or press Enter on it, for its details"));
  table_->setItemDelegateForColumn(ProgressColumn, MakeProgressDelegate(table_));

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
  runRow->addWidget(retryButton_);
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
  connect(stopButton_, &QPushButton::clicked, this, &FleetView::AskStop);
  connect(retryButton_, &QPushButton::clicked, this, &FleetView::RunFailedAgain);
  // Double-click, or Enter on the current row.
  connect(table_, &QTableWidget::itemActivated, this, [this](QTableWidgetItem* item) { OpenDetails(item->row()); });
  MarkList();
  UpdateButtons();
}

// The run's workers are stopped and waited for before the view goes: their events
// would come to a view that is no more.
FleetView::~FleetView() { run_.reset(); }

// Parses the whole text again after each change, marks the lines without a MAC and lists their
// problems. Start and UpdateButtons work from the lines_ left here, not from the text itself.
void FleetView::MarkList() {
  lines_ = ReadFleetList(listEdit_->toPlainText().toStdString());
  QList<QTextEdit::ExtraSelection> marks;
  QStringList problems;
  for (const FleetListLine& line : lines_) {
    if (line.mac) continue;
    QTextEdit::ExtraSelection mark;
    mark.cursor = QTextCursor(listEdit_->document()->findBlockByNumber(line.number - 1));
    mark.format.setBackground(QColor(255, 205, 210));
    // The cursor selects no text; full width is what makes the mark cover the line.
    mark.format.setProperty(QTextFormat::FullWidthSelection, true);
    marks << mark;
    // The number is filled in first, then the quoted text and its problem in one call, so a "%3"
    // typed by the user stays as typed. The quote is cut at 40 characters to keep the label short.
    problems << tr("Line %1: '%2' is %3; it will not run.")
                    .arg(line.number)
                    .arg(Text(line.text).left(40), Text(line.problem));
  }
  // Replaces the earlier marks. Extra selections are not part of the document, so this does not
  // fire textChanged and call MarkList again.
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
  // The read stops at ListFileLimit, 1,048,576 bytes; a longer file is refused whole instead of
  // running the part that was read.
  if (read.value().cut) {
    ShowError(tr("%1 is not a list of targets: it is larger than 1 MiB.").arg(path));
    return;
  }
  listEdit_->setPlainText(QString::fromUtf8(read.value().bytes));
}

// Appends the six fields as one line. Each byte is trimmed, upper-cased and padded to two digits:
// 2, a7, 3c, 0, 1, 0 gives 02-A7-3C-00-01-00.
void FleetView::AddUpgradeTabMac() {
  const auto& form = main_.Form();
  QStringList bytes;
  for (const QLineEdit* field : {form.Amac1, form.Amac2, form.Amac3, form.Amac4, form.Amac5, form.Amac6})
    bytes << field->text().trimmed().toUpper().rightJustified(2, QLatin1Char('0'));
  QString text = listEdit_->toPlainText();
  // Without this the new MAC would join a last line that has no line end.
  if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  listEdit_->setPlainText(text + bytes.join(QLatin1Char('-')) + QLatin1Char('\n'));
}

void FleetView::ShowError(const QString& text) {
  QMessageBox box(QMessageBox::Critical, tr("Error"), text, QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

// A run that could not start: the Download's own box, with its explanation and this
// time's reason behind Show Details…
void FleetView::ShowRefusal(const QString& text, const std::string& reason) {
  QMessageBox box(QMessageBox::Critical, tr("Error"), text, QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  AddExplanation(box);
  AddReason(box, reason);
  box.exec();
}

void FleetView::Start() {
  if (running_) return;
  const std::vector<Mac> targets = FleetListTargets(lines_);
  if (targets.empty()) {
    ShowError(tr("No target to upgrade: list one MAC a line."));
    return;
  }
  StartWith(targets);
}

void FleetView::RunFailedAgain() {
  if (running_) return;
  // A list of its own, taken before StartWith drops the run it is read from.
  const std::vector<Mac> targets = TargetsToRunAgain();
  if (targets.empty()) {
    ShowError(tr("No target of the last run failed or was stopped."));
    return;
  }
  StartWith(targets);
}

void FleetView::StartWith(const std::vector<Mac>& targets) {
  if (main_.CommandRunning()) {
    ShowError(tr("A command is running in the main window; start the fleet once it has ended."));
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
  {
    const std::lock_guard lock(pendingMutex_);
    pending_.clear();
  }
  // Called on the workers' threads: the events wait for the window's thread, which takes
  // them all at once on the view's tick, so sixteen flashes' progress lines and the ends
  // of targets that finish together cost one repaint a second, not one each. A box of the
  // run and the run's end are taken at once. A tool's raw output is not shown here; its
  // lines come as Progress.
  run_ = std::make_unique<FleetRun>(settings, targets, [this](const FleetEvent& event) {
    // Lines and questions are in the row's details when they are opened.
    if (event.kind == FleetEvent::Kind::Output || event.kind == FleetEvent::Kind::Line ||
        event.kind == FleetEvent::Kind::Box)
      return;
    const bool now = event.kind == FleetEvent::Kind::RunBox || event.kind == FleetEvent::Kind::RunEnded;
    const std::lock_guard lock(pendingMutex_);
    pending_.push_back(event);
    if (now && !deliveryPosted_) {
      deliveryPosted_ = true;
      QMetaObject::invokeMethod(this, [this] { Deliver(); }, Qt::QueuedConnection);
    }
  });

  table_->setRowCount(static_cast<int>(targets.size()));
  for (int i = 0; i < table_->rowCount(); ++i) {
    table_->setItem(i, TargetColumn, Cell(Text(MacHyphenText(targets[static_cast<std::size_t>(i)]))));
    for (const int column : {BeforeColumn, ProgressColumn, AfterColumn, VerdictColumn, SecondsColumn})
      table_->setItem(i, column, Cell(QString()));
    table_->setItem(i, StepColumn, MakeStepCell());
    table_->item(i, StepColumn)->setText(tr("Waiting"));
    SetProgress(i, 0);
  }
  if (const auto problem = run_->Start()) {
    const std::string reason = run_->StartReason();
    run_.reset();
    table_->setRowCount(0);
    ShowRefusal(Text(*problem), reason);
    return;
  }
  running_ = true;
  tick_->start();
  main_.SetFleetRunning(true);
  UpdateButtons();
  UpdateSummary();
}

// Asks in up to two steps: first whether to let the running targets finish, then, for stopping the
// tools now, a confirmation. Both boxes run an event loop of their own, in which Apply may end the
// run, so run_ and running_ are tested again after them.
void FleetView::AskStop() {
  if (!running_ || run_->StopRequested()) return;
  FleetRun* run = run_.get();
  // Nothing starts while the question stands: a target started meanwhile could only be
  // stopped mid-flash.
  run->HoldStarting(true);
  // When starting has already been stopped, the first choice is settled and a second press goes
  // straight to the confirmation.
  bool stopNow = run->StartingStopped();
  if (!stopNow) {
    QMessageBox choice(QMessageBox::Question, tr("Stop the fleet"),
                       tr("Let the running targets finish and start no more, or stop their tools now?"),
                       QMessageBox::NoButton, this);
    choice.setObjectName(QStringLiteral("FleetStopChoice"));
    choice.setTextFormat(Qt::PlainText);
    QPushButton* finish = choice.addButton(tr("Finish the running targets"), QMessageBox::AcceptRole);
    QPushButton* now = choice.addButton(tr("Stop the tools now\u2026"), QMessageBox::DestructiveRole);
    choice.addButton(QMessageBox::Cancel);
    choice.setDefaultButton(finish);
    choice.exec();
    // Compared with the pointer taken before the box, so that an answer goes to the run it was
    // asked about.
    if (run_.get() == run && choice.clickedButton() == finish) run->StopStarting();
    stopNow = choice.clickedButton() == now;
  }
  if (stopNow && running_ && run_.get() == run) {
    // The flash's warning whenever a flash may be running.
    const StopQuestion question = StopToolQuestion("program_flash.bat");
    QMessageBox box(QMessageBox::Warning, Text(question.caption),
                    tr("Stop every tool the fleet runs now? No further target is started.\n\n") + Text(question.text),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("FleetStopQuestion"));
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(question.defaultYes ? QMessageBox::Yes : QMessageBox::No);
    if (box.exec() == QMessageBox::Yes && running_ && run_.get() == run) run->Stop();
  }
  // Lifts the hold after Cancel and No as well; otherwise the waiting targets would stay held.
  if (run_.get() == run) run->HoldStarting(false);
  UpdateButtons();
}

void FleetView::Deliver() {
  std::vector<FleetEvent> events;
  {
    const std::lock_guard lock(pendingMutex_);
    events.swap(pending_);
    deliveryPosted_ = false;
  }
  bool counts = false;
  for (const FleetEvent& event : events) {
    Apply(event);
    counts = counts || event.kind == FleetEvent::Kind::Started || event.kind == FleetEvent::Kind::Finished;
  }
  if (counts) UpdateSummary();
}

void FleetView::Apply(const FleetEvent& event) {
  if (!run_) return;
  const int row = static_cast<int>(event.target);
  switch (event.kind) {
    case FleetEvent::Kind::Started: table_->item(row, StepColumn)->setText(tr("Starting")); break;
    case FleetEvent::Kind::Tool:
      table_->item(row, StepColumn)->setText(Text(event.text));
      table_->item(row, StepColumn)->setToolTip(Text(event.text));
      if (table_->item(row, BeforeColumn)->text().isEmpty()) {
        const QString before = Text(run_->VersionBefore(event.target));
        table_->item(row, BeforeColumn)->setText(before);
        table_->item(row, BeforeColumn)->setToolTip(before);
      }
      break;
    case FleetEvent::Kind::Progress:
      SetStepLine(row, Text(event.text));
      if (event.percent) SetProgress(row, *event.percent);
      break;
    case FleetEvent::Kind::Question:
      table_->item(row, StepColumn)->setText(event.yes ? tr("Hardware mismatch: going on")
                                                       : tr("Hardware mismatch: refused"));
      break;
    case FleetEvent::Kind::RunBox: {
      // The run's own box (the stored parameter file made once, before the targets).
      auto* box = new QMessageBox(event.icon == BoxIcon::Warning ? QMessageBox::Warning : QMessageBox::Information,
                                  Text(event.caption), Text(event.text), QMessageBox::Ok, this);
      box->setObjectName(QStringLiteral("FleetRunBox"));
      box->setTextFormat(Qt::PlainText);
      box->setAttribute(Qt::WA_DeleteOnClose);
      box->open();
      return;
    }
    case FleetEvent::Kind::Finished:
      MarkRow(row, run_->Result(event.target));
      if (event.warning) table_->item(row, VerdictColumn)->setToolTip(Text(*event.warning));
      break;
    case FleetEvent::Kind::RunEnded:
      running_ = false;
      tick_->stop();
      main_.SetFleetRunning(false);
      UpdateButtons();
      UpdateSummary();
      emit RunEnded();
      return;
    default: return;
  }
}

QString FleetView::SummaryText() const {
  if (!run_) return {};
  const FleetTally tally = run_->Tally();
  QString text = tr("%1 of %2 done: %3 ok, %4 failed").arg(tally.done).arg(tally.targets).arg(tally.ok).arg(tally.failed);
  if (tally.refused > 0) text += tr(", %1 refused").arg(tally.refused);
  if (tally.stopped > 0) text += tr(", %1 stopped").arg(tally.stopped);
  if (tally.running > 0) text += tr("; %1 running").arg(tally.running);
  if (tally.notRun > 0) text += tr("; %1 not run").arg(tally.notRun);
  return text;
}

void FleetView::UpdateSummary() {
  const QString text = SummaryText();
  summary_->setText(text);
  emit SummaryChanged(text);
}

// Derives the controls' state from running_, lines_ and the last run, so it has to be called after
// a change to them. Once a stop is requested the Stop button is disabled, while the list stays
// locked until the run ends.
void FleetView::UpdateButtons() {
  const bool stopping = running_ && run_ && run_->StopRequested();
  startButton_->setEnabled(!running_ && !FleetListTargets(lines_).empty());
  retryButton_->setEnabled(!running_ && !TargetsToRunAgain().empty());
  stopButton_->setEnabled(running_ && !stopping);
  listEdit_->setReadOnly(running_);
  workers_->setEnabled(!running_);
  goOn_->setEnabled(!running_);
}

QString FleetView::ProgressText() const {
  if (!run_) return {};
  const FleetTally tally = run_->Tally();
  return tr("Fleet: %1 of %2 done, %3 failed").arg(tally.done).arg(tally.targets).arg(tally.failed);
}

// Adds the fleet's status label and menu action to the main window. The view itself is created
// when first opened and then found again by its object name.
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
      // Connected once, when the view is made, so reopening does not add a second connection.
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
  // Without a status area the label goes to the plain status bar and the action is made here,
  // without a shortcut.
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
