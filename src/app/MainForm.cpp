#include "app/MainForm.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "app/Accessibility.h"
#include "app/ExceptionDisplay.h"
#include "app/FleetView.h"
#include "app/LineViews.h"
#include "app/LogPaneMenu.h"
#include "app/ServiceChord.h"
#include "app/StartFolder.h"
#include "app/StatusArea.h"
#include "app/ToolStatus.h"
#include "core/MacFields.h"
#include "core/BuildInfo.h"
#include "core/PathText.h"
#include "diag/Diagnose.h"
#include "diag/MacQuery.h"
#include "diag/StationQuery.h"
#include "jobs/FolderLock.h"
#include "net/InterfaceList.h"
#include "net/InterfaceStatus.h"
#include "tools/ToolSet.h"
#include "target/VersionQuery.h"
#include "upgrade/Download.h"
#include "ui_MainForm.h"

namespace quillex {

namespace {

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Fills one interface combo box; the first item is selected without a change
// notification, since start-up looks the interface up itself.
void FillCombo(AppContext& ctx, QComboBox* combo) {
  const auto items = FillInterfaceList(ctx);
  if (!items) return;
  const QSignalBlocker quiet(combo);
  for (const std::string& item : *items) combo->addItem(QString::fromStdString(item));
  if (combo->count() > 0) combo->setCurrentIndex(0);
}

// Stateless, so one serves every window built without a network.
NetworkPort& NoNetwork() {
  static NoNetworkPort none;
  return none;
}

void ApplyPanel(QLabel* panel, const PanelText& text) {
  panel->setText(QString::fromStdString(text.caption));
  DescribeStatusPanel(panel, text);  // the state in words, not only in colour
  const QColor colour = text.colour == PanelColour::Aqua ? QColor(0, 255, 255) : QColor(255, 0, 0);
  // Set each second by the status timer: only a change is worth the palette's rework.
  if (panel->palette().color(QPalette::Window) == colour) return;
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, colour);
  panel->setPalette(palette);
}

}  // namespace

QString MainWindowCaption() {
  return FromView(ProgramTitle) + QStringLiteral(" Version ") + FromView(ProgramVersion) +
         QStringLiteral(" (") + FromView(BuildHwConfig) + QStringLiteral(")");
}

TMainForm::TMainForm(QWidget* parent) : TMainForm(NoNetwork(), parent) {}

TMainForm::TMainForm(NetworkPort& network, QWidget* parent)
    : TMainForm(network, std::filesystem::current_path(), parent) {}

TMainForm::TMainForm(NetworkPort& network, std::filesystem::path appDir, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<::Ui::TMainForm>()) {
  ui_->setupUi(this);
  move(106, 129);  // the form loader keeps the designed size but not the position
  // Shown only on demand: the DHCP notices by the interface status, the PE setting by
  // the service chord.
  ui_->UpgradeStatusMemo->hide();
  ui_->MemoDiag->hide();
  ui_->PEGroupBox->hide();

  timer1_ = new QTimer(this);
  timer1_->setObjectName(QStringLiteral("Timer1"));
  timer1_->setInterval(1000);
  connect(timer1_, &QTimer::timeout, this, [this] { guard_.RunRepeating("Timer1Timer", [this] { Timer1Timer(); }); });

  // Two rows in the status bar (StatusArea): what runs and for how long above, the tool's
  // line and controls below. The exit notice is cut at a word to the room the row has,
  // whole in its tooltip: the window keeps its width.
  statusArea_ = new StatusArea(statusBar());
  exitNotice_ = new NoticeLabel(statusArea_);
  exitNotice_->setObjectName(QStringLiteral("ExitNotice"));
  // Room for its first words at least, well within the window's width.
  exitNotice_->setMinimumWidth(exitNotice_->fontMetrics().horizontalAdvance(tr("Exit requested\u2026")));
  exitNotice_->hide();
  statusArea_->AddTop(exitNotice_, StatusArea::ExitSlot, 1);
  // Not ready: says what the folder lacks, and on a click what to copy where.
  kernelNotice_ = new NoticeLabel(statusArea_, true);
  kernelNotice_->setObjectName(QStringLiteral("KernelNotice"));
  kernelNotice_->setAccessibleName(tr("Work folder not ready"));
  kernelNotice_->hide();
  statusArea_->AddTop(kernelNotice_, StatusArea::KernelSlot, 1);
  connect(kernelNotice_, &NoticeLabel::Clicked, this, [this] { guard_.Run("KernelNoticeClick", [this] { ShowNotReady(); }); });
  InstallFleet(*this);
  InstallLineViews(*this);

  // The status line of a running tool is refreshed on Timer1's ticks, so the window
  // wakes once a second for both.
  qtUi_ = std::make_unique<QtUi>(this, statusArea_, timer1_);
  setWindowTitle(MainWindowCaption());
  ctx_ = std::make_unique<AppContext>(*qtUi_, std::move(appDir));
  ctx_->network = &network;
  ShowDemoMark(*this, ctx_->AppDir);

  upgradeLog_ = std::make_unique<QtLogPane>(ui_->UpgradeLogMemo, qtUi_->Trail());
  diagLog_ = std::make_unique<QtLogPane>(ui_->DiagLogMemo, qtUi_->Trail());
  const QString appFolder = QString::fromStdString(PathText(ctx_->AppDir));
  const auto showToolOutput = [this] { qtUi_->ShowToolOutput(); };
  InstallLogPaneMenu(ui_->UpgradeLogMemo, QStringLiteral("upgrade"), appFolder, showToolOutput,
                     [this] { return ui_->IFSelectUpgrade->currentText(); });
  InstallLogPaneMenu(ui_->DiagLogMemo, QStringLiteral("diagnostic"), appFolder, showToolOutput,
                     [this] { return ui_->IFSelectDiag->currentText(); });
  // One line per view in the Views menu; InstallFleet adds Fleet… first.
  ViewsButton* views = statusArea_->Views();
  views->AddView(QStringLiteral("ToolOutputAction"), tr("Tool Output\u2026"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O),
                 tr("Tool output: every tool run's command line and output"), showToolOutput);
  views->AddView(QStringLiteral("JobRecordsAction"), tr("Job Records Folder"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J),
                 tr("Job records folder: jobs.csv and the saved logs"), [this] { OpenJobRecordsFolder(); });

  connect(ui_->ExitBtn, &QPushButton::clicked, this, Guarded("ExitBtnClick", &TMainForm::ExitBtnClick));
  connect(ui_->Button14, &QPushButton::clicked, this, Guarded("ExitBtnClick", &TMainForm::ExitBtnClick));
  connect(ui_->VersionBtn, &QPushButton::clicked, this, Guarded("VersionBtnClick", &TMainForm::VersionBtnClick));
  connect(ui_->DownloadBtn, &QPushButton::clicked, this, Guarded("DownloadBtnClick", &TMainForm::DownloadBtnClick));
  connect(ui_->UpgradeMacQueryBtn, &QPushButton::clicked, this,
          Guarded("UpgradeMacQueryBtnClick", &TMainForm::UpgradeMacQueryBtnClick));
  connect(ui_->DiagMacQueryBtn, &QPushButton::clicked, this,
          Guarded("DiagMacQueryBtnClick", &TMainForm::DiagMacQueryBtnClick));
  connect(ui_->DiagBtn, &QPushButton::clicked, this, Guarded("DiagBtnClick", &TMainForm::DiagBtnClick));

  const std::pair<QPushButton*, void (TMainForm::*)()> stepButtons[] = {
      {ui_->Amac4Inc, &TMainForm::Amac4IncClick}, {ui_->Amac5Inc, &TMainForm::Amac5IncClick},
      {ui_->Amac6Inc, &TMainForm::Amac6IncClick}, {ui_->Amac4Dec, &TMainForm::Amac4DecClick},
      {ui_->Amac5Dec, &TMainForm::Amac5DecClick}, {ui_->Amac6Dec, &TMainForm::Amac6DecClick},
      {ui_->Lmac4Inc, &TMainForm::Lmac4IncClick}, {ui_->Lmac5Inc, &TMainForm::Lmac5IncClick},
      {ui_->Lmac6Inc, &TMainForm::Lmac6IncClick}, {ui_->Lmac4Dec, &TMainForm::Lmac4DecClick},
      {ui_->Lmac5Dec, &TMainForm::Lmac5DecClick}, {ui_->Lmac6Dec, &TMainForm::Lmac6DecClick},
      {ui_->Rmac4Inc, &TMainForm::Rmac4IncClick}, {ui_->Rmac5Inc, &TMainForm::Rmac5IncClick},
      {ui_->Rmac6Inc, &TMainForm::Rmac6IncClick}, {ui_->Rmac4Dec, &TMainForm::Rmac4DecClick},
      {ui_->Rmac5Dec, &TMainForm::Rmac5DecClick}, {ui_->Rmac6Dec, &TMainForm::Rmac6DecClick},
  };
  for (const auto& [button, handler] : stepButtons) {
    connect(button, &QPushButton::clicked, this, Guarded(button->objectName().toStdString() + "Click", handler));
  }

  ui_->UpgradeLogMemo->installEventFilter(this);
  ui_->DiagLogMemo->installEventFilter(this);
  ui_->PEEdit->installEventFilter(this);

  // Both lists, then each tab's readiness, then the notices (both follow the flag the
  // Diagnostic look-up left), and only then the timer: a tick inside one of the error
  // boxes above would look interfaces up before the lists are filled.
  FillCombo(*ctx_, ui_->IFSelectUpgrade);
  FillCombo(*ctx_, ui_->IFSelectDiag);
  upgradeReady_ = ShowStatus(ui_->IFSelectUpgrade, ui_->IFStatusUpgrade);
  UpdateCommandButtons();
  diagReady_ = ShowStatus(ui_->IFSelectDiag, ui_->IFStatusDiag);
  UpdateCommandButtons();
  ShowDhcpNotice(ui_->MemoDiag);
  ShowDhcpNotice(ui_->UpgradeStatusMemo);
  connect(ui_->IFSelectUpgrade, &QComboBox::currentIndexChanged, this,
          Guarded("IFSelectUpgradeChange", &TMainForm::IFSelectUpgradeChange));
  connect(ui_->IFSelectDiag, &QComboBox::currentIndexChanged, this,
          Guarded("IFSelectDiagChange", &TMainForm::IFSelectDiagChange));
  SetUpMainFormAccessibility(this);
  ShowReadiness();
  // Checked again each second: the technician copies the tools in while the window is open.
  connect(timer1_, &QTimer::timeout, this, [this] { guard_.RunRepeating("ShowReadiness", [this] { ShowReadiness(); }); });
  timer1_->start();
}

void TMainForm::ShowReadiness() {
  const FolderReadiness readiness = CheckFolderReadiness(ctx_->AppDir);
  QString text;
  if (!readiness.missingTools.empty()) {
    text = tr("Kernel: %1 of %2 tools \u2014 Self-check\u2026").arg(readiness.toolsPresent).arg(KernelToolSet().size());
  } else if (!readiness.paramFile) {
    text = tr("Tool: no parameter file \u2014 Self-check\u2026");
  }
  if (text == kernelNotice_->FullText() && kernelNotice_->isVisibleTo(this) == !text.isEmpty()) return;
  kernelNotice_->SetFullText(text);
  kernelNotice_->setVisible(!text.isEmpty());
}

void TMainForm::ShowNotReady() {
  const FolderReadiness readiness = CheckFolderReadiness(ctx_->AppDir);
  const std::string text = NotReadyText(ctx_->AppDir, readiness);
  QMessageBox box(readiness.Ready() ? QMessageBox::Information : QMessageBox::Warning, tr("Self-check"),
                  text.empty() ? tr("This work folder holds every tool and the parameter file.") : QString::fromStdString(text),
                  QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("NotReadyBox"));
  box.setTextFormat(Qt::PlainText);
  QPushButton* open = box.addButton(tr("Open Folder"), QMessageBox::ActionRole);
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
  if (box.clickedButton() == open) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(PathText(ctx_->AppDir))));
  }
  ShowReadiness();
}

void TMainForm::OpenJobRecordsFolder() {
  const std::filesystem::path folder = ctx_->AppDir / "Reports";
  const QString path = QString::fromStdString(PathText(folder));
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
    QMessageBox box(QMessageBox::Warning, tr("Job Records"),
                    tr("No file manager opened the job records folder. It is:\n%1").arg(path), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
  }
}

TMainForm::~TMainForm() = default;

bool TMainForm::RunCommand(const std::function<void()>& command) {
  if (commandRunning_) return false;
  // A command of another program in this folder shares its files: this click runs
  // nothing, as while a command of ours runs, and the box says who holds the folder; a
  // folder whose lock cannot be held runs nothing either, and the box says why.
  FolderLock::Refusal refusal;
  const auto folderLock = FolderLock::Take(ctx_->AppDir, refusal);
  if (!folderLock) {
    if (refusal.busy)
      ctx_->ui.ShowMessage(refusal.text, "Warning", BoxIcon::Warning);
    else
      ctx_->ui.ShowMessage(refusal.text, "Error", BoxIcon::Error);
    return false;
  }
  commandRunning_ = true;
  qtUi_->CommandStarted();
  // The folder may have changed hands since the start; it is said, and the command runs.
  if (const auto warning = FolderTrustChanged(*this, ctx_->AppDir)) {
    ctx_->ui.ShowMessage(*warning, "Warning", BoxIcon::Warning);
  }
  // A note left by the last command; the tool's status shows here.
  statusBar()->clearMessage();
  statusBar()->setToolTip(QString());
  UpdateCommandButtons();
  AnnounceCommandStart(this);
  guard_.Run("command", command);  // caught here, so the buttons come back
  AnnounceCommandEnd(this);
  commandRunning_ = false;
  UpdateCommandButtons();
  if (exitPending_) QTimer::singleShot(0, this, &QWidget::close);
  return true;
}

void TMainForm::SetFleetRunning(bool running) {
  commandRunning_ = running;
  fleetRunning_ = running;
  UpdateCommandButtons();
  if (!running && exitPending_) QTimer::singleShot(0, this, &QWidget::close);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (commandRunning_) {
    // The running tool is not stopped by Exit; the program ends once the command
    // returns, which Stop Tool (for a fleet, the Fleet view's Stop…) can hasten.
    exitPending_ = true;
    exitNotice_->SetFullText(
        fleetRunning_ ? tr("Exit requested: closing when the fleet's run ends (Stop\u2026 in the Fleet view ends it sooner).")
                      : tr("Exit requested: closing when this command ends (Stop Tool ends a tool)."));
    exitNotice_->show();
    event->ignore();
    return;
  }
  event->accept();
}

std::function<void()> TMainForm::Guarded(std::string name, void (TMainForm::*handler)()) {
  return guard_.Slot(std::move(name), [this, handler] { (this->*handler)(); });
}

void TMainForm::ExitBtnClick() { close(); }

void TMainForm::VersionBtnClick() {
  RunCommand([this] {
    if (!ReadUpgradeTarget(*ctx_, ui_->IFSelectUpgrade->currentIndex(), UpgradeFieldTexts())) return;
    JobRun job(jobs_, *ctx_, "Get Version", UpgradeInterfaceText(), upgradeLog_.get());
    ShowJobWarning(job.Finish(GetVersion(*ctx_, &job)));
  });
}

void TMainForm::DownloadBtnClick() {
  RunCommand([this] {
    if (!ReadUpgradeTarget(*ctx_, ui_->IFSelectUpgrade->currentIndex(), UpgradeFieldTexts())) return;
    JobRun job(jobs_, *ctx_, "Download", UpgradeInterfaceText(), upgradeLog_.get());
    ShowJobWarning(job.Finish(DownloadFirmware(*ctx_, &job)));
  });
}

void TMainForm::UpgradeMacQueryBtnClick() {
  RunCommand([this] {
    if (!ReadUpgradeTarget(*ctx_, ui_->IFSelectUpgrade->currentIndex(), UpgradeFieldTexts())) return;
    ShowMac({ui_->Amac1, ui_->Amac2, ui_->Amac3, ui_->Amac4, ui_->Amac5, ui_->Amac6},
            UpgradeMacQuery(*ctx_, upgradeLog_.get()));
  });
}

void TMainForm::DiagMacQueryBtnClick() {
  RunCommand([this] {
    if (!ReadDiagTargets(*ctx_, ui_->IFSelectDiag->currentIndex(), DiagFieldTexts())) return;
    const DiagTargets shown = DiagMacQuery(*ctx_);
    ShowMac({ui_->Lmac1, ui_->Lmac2, ui_->Lmac3, ui_->Lmac4, ui_->Lmac5, ui_->Lmac6}, shown.local);
    ShowMac({ui_->Rmac1, ui_->Rmac2, ui_->Rmac3, ui_->Rmac4, ui_->Rmac5, ui_->Rmac6}, shown.remote);
  });
}

void TMainForm::DiagBtnClick() {
  RunCommand([this] {
    if (!ReadDiagTargets(*ctx_, ui_->IFSelectDiag->currentIndex(), DiagFieldTexts())) return;
    const auto show = [this](const DiagResultTexts& texts) {
      for (const auto& [field, text] : {std::pair{ui_->SNREdit, &texts.snr}, std::pair{ui_->PEREdit, &texts.per},
                                        std::pair{ui_->PEEdit, &texts.pe}}) {
        field->setText(QString::fromStdString(*text));
        field->setCursorPosition(0);  // a long payload encoding shows its start
      }
    };
    JobRun job(jobs_, *ctx_, "Diagnose", DiagInterfaceText(), diagLog_.get(), ctx_->LocalMac);
    job.SetVersionBefore(std::nullopt);  // a line test reads no version
    CommandOutcome outcome;
    const auto shown = Diagnose(*ctx_, ui_->DiagPEEdit->text().toStdString(),
                                QLocale().decimalPoint().toStdString(), &job, show, &outcome);
    if (shown) show(*shown);
    ShowJobWarning(job.Finish(outcome));
  });
}

std::string TMainForm::UpgradeInterfaceText() const {
  const int row = ui_->IFSelectUpgrade->currentIndex();
  return row >= 0 && static_cast<std::size_t>(row) < ctx_->Interfaces.size()
             ? ctx_->Interfaces[static_cast<std::size_t>(row)].Description
             : std::string();
}

std::string TMainForm::DiagInterfaceText() const {
  const int row = ui_->IFSelectDiag->currentIndex();
  return row >= 0 && static_cast<std::size_t>(row) < ctx_->Interfaces.size()
             ? ctx_->Interfaces[static_cast<std::size_t>(row)].Description
             : std::string();
}

void TMainForm::ShowJobWarning(const std::optional<std::string>& note) {
  // A note, not a box: the command's own box has said how it went. The bar leaves little
  // room beside the tool's status, so the whole note (the files and the reason) is its
  // tooltip. Both stay until the next command starts.
  if (!note) return;
  statusBar()->showMessage(tr("Job record kept aside"));
  statusBar()->setToolTip(QString::fromStdString(*note));
}

void TMainForm::ShowMac(const std::array<QLineEdit*, 6>& fields, const Mac& mac) {
  for (std::size_t i = 0; i < fields.size(); ++i) fields[i]->setText(QString::fromStdString(HexByteText(mac.bytes[i])));
}

std::array<std::string, 6> TMainForm::UpgradeFieldTexts() const {
  return {ui_->Amac1->text().toStdString(), ui_->Amac2->text().toStdString(), ui_->Amac3->text().toStdString(),
          ui_->Amac4->text().toStdString(), ui_->Amac5->text().toStdString(), ui_->Amac6->text().toStdString()};
}

std::array<std::string, 12> TMainForm::DiagFieldTexts() const {
  return {ui_->Lmac1->text().toStdString(), ui_->Lmac2->text().toStdString(), ui_->Lmac3->text().toStdString(),
          ui_->Lmac4->text().toStdString(), ui_->Lmac5->text().toStdString(), ui_->Lmac6->text().toStdString(),
          ui_->Rmac1->text().toStdString(), ui_->Rmac2->text().toStdString(), ui_->Rmac3->text().toStdString(),
          ui_->Rmac4->text().toStdString(), ui_->Rmac5->text().toStdString(), ui_->Rmac6->text().toStdString()};
}

void TMainForm::IncrementMacByte(QLineEdit* field) {
  const std::string text = field->text().toStdString();
  const auto stepped = quillex::IncrementMacByte(text);
  if (!stepped) throw std::invalid_argument(InvalidIntegerMessage(text));
  field->setText(QString::fromStdString(*stepped));
}

void TMainForm::DecrementMacByte(QLineEdit* field) {
  const std::string text = field->text().toStdString();
  const auto stepped = quillex::DecrementMacByte(text);
  if (!stepped) throw std::invalid_argument(InvalidIntegerMessage(text));
  field->setText(QString::fromStdString(*stepped));
}

void TMainForm::Amac4IncClick() { IncrementMacByte(ui_->Amac4); }
void TMainForm::Amac5IncClick() { IncrementMacByte(ui_->Amac5); }
void TMainForm::Amac6IncClick() { IncrementMacByte(ui_->Amac6); }
void TMainForm::Amac4DecClick() { DecrementMacByte(ui_->Amac4); }
void TMainForm::Amac5DecClick() { DecrementMacByte(ui_->Amac5); }
void TMainForm::Amac6DecClick() { DecrementMacByte(ui_->Amac6); }
void TMainForm::Lmac4IncClick() { IncrementMacByte(ui_->Lmac4); }
void TMainForm::Lmac5IncClick() { IncrementMacByte(ui_->Lmac5); }
void TMainForm::Lmac6IncClick() { IncrementMacByte(ui_->Lmac6); }
void TMainForm::Lmac4DecClick() { DecrementMacByte(ui_->Lmac4); }
void TMainForm::Lmac5DecClick() { DecrementMacByte(ui_->Lmac5); }
void TMainForm::Lmac6DecClick() { DecrementMacByte(ui_->Lmac6); }
void TMainForm::Rmac4IncClick() { IncrementMacByte(ui_->Rmac4); }
void TMainForm::Rmac5IncClick() { IncrementMacByte(ui_->Rmac5); }
void TMainForm::Rmac6IncClick() { IncrementMacByte(ui_->Rmac6); }
void TMainForm::Rmac4DecClick() { DecrementMacByte(ui_->Rmac4); }
void TMainForm::Rmac5DecClick() { DecrementMacByte(ui_->Rmac5); }
void TMainForm::Rmac6DecClick() { DecrementMacByte(ui_->Rmac6); }

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == ui_->UpgradeLogMemo || watched == ui_->DiagLogMemo) {
      guard_.Run("UpgradeLogMemoKeyDown", [&] { UpgradeLogMemoKeyDown(key->key(), key->modifiers()); });
    } else if (watched == ui_->PEEdit) {
      guard_.Run("PEEditKeyDown", [&] { PEEditKeyDown(key->key(), key->modifiers()); });
    }
  }
  return QMainWindow::eventFilter(watched, event);  // the control still handles the key
}

void TMainForm::UpgradeLogMemoKeyDown(int key, Qt::KeyboardModifiers shift) {
  // The Diagnostic tab is shown from the start, so this only makes sure of it.
  if (IsServiceChord(key, shift)) {
    ui_->PageControl1->setTabVisible(ui_->PageControl1->indexOf(ui_->Diagnostic), true);
  }
}

void TMainForm::PEEditKeyDown(int key, Qt::KeyboardModifiers shift) {
  if (IsServiceChord(key, shift)) ui_->PEGroupBox->show();
}

bool TMainForm::ShowStatus(QComboBox* select, QLabel* panel) {
  const InterfaceStatus status = ShowInterfaceStatus(*ctx_, select->currentIndex());
  if (status.panel) ApplyPanel(panel, *status.panel);
  return status.ready;
}

void TMainForm::ShowDhcpNotice(QPlainTextEdit* memo) { memo->setVisible(quillex::ShowDhcpNotice(*ctx_)); }

void TMainForm::UpgradeReadinessUpdate() {
  upgradeReady_ = ShowStatus(ui_->IFSelectUpgrade, ui_->IFStatusUpgrade);
  UpdateCommandButtons();
  ShowDhcpNotice(ui_->UpgradeStatusMemo);
}

void TMainForm::DiagReadinessUpdate() {
  diagReady_ = ShowStatus(ui_->IFSelectDiag, ui_->IFStatusDiag);
  UpdateCommandButtons();
  ShowDhcpNotice(ui_->MemoDiag);
}

void TMainForm::IFSelectUpgradeChange() { UpgradeReadinessUpdate(); }

void TMainForm::IFSelectDiagChange() { DiagReadinessUpdate(); }

void TMainForm::Timer1Timer() {
  UpgradeReadinessUpdate();
  DiagReadinessUpdate();
}

void TMainForm::UpdateCommandButtons() {
  const bool upgrade = upgradeReady_ && !commandRunning_;
  const bool diag = diagReady_ && !commandRunning_;
  ui_->DownloadBtn->setEnabled(upgrade);
  ui_->VersionBtn->setEnabled(upgrade);
  ui_->UpgradeMacQueryBtn->setEnabled(upgrade);
  ui_->DiagBtn->setEnabled(diag);
  ui_->DiagMacQueryBtn->setEnabled(diag);
}

}  // namespace quillex
