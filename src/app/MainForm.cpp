#include "app/MainForm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <exception>
#include <filesystem>

#include "app/ExceptionDisplay.h"
#include "core/BuildInfo.h"
#include "net/InterfaceList.h"
#include "net/InterfaceStatus.h"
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
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, text.colour == PanelColour::Aqua ? QColor(0, 255, 255) : QColor(255, 0, 0));
  panel->setPalette(palette);
}

}  // namespace

QString MainWindowCaption() {
  return FromView(ProgramTitle) + QStringLiteral(" Version ") + FromView(ProgramVersion) +
         QStringLiteral(" (") + FromView(BuildHwConfig) + QStringLiteral(")");
}

TMainForm::TMainForm(QWidget* parent) : TMainForm(NoNetwork(), parent) {}

TMainForm::TMainForm(NetworkPort& network, QWidget* parent)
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
  connect(timer1_, &QTimer::timeout, this, &TMainForm::Timer1Timer);

  exitNotice_ = new QLabel(this);
  exitNotice_->setObjectName(QStringLiteral("ExitNotice"));
  exitNotice_->hide();
  statusBar()->addPermanentWidget(exitNotice_);

  qtUi_ = std::make_unique<QtUi>(this, statusBar());
  setWindowTitle(MainWindowCaption());
  ctx_ = std::make_unique<AppContext>(*qtUi_, std::filesystem::current_path());
  ctx_->network = &network;

  connect(ui_->ExitBtn, &QPushButton::clicked, this, &TMainForm::ExitBtnClick);
  connect(ui_->Button14, &QPushButton::clicked, this, &TMainForm::ExitBtnClick);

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
  connect(ui_->IFSelectUpgrade, &QComboBox::currentIndexChanged, this, &TMainForm::IFSelectUpgradeChange);
  connect(ui_->IFSelectDiag, &QComboBox::currentIndexChanged, this, &TMainForm::IFSelectDiagChange);
  timer1_->start();
}

TMainForm::~TMainForm() = default;

bool TMainForm::RunCommand(const std::function<void()>& command) {
  if (commandRunning_) return false;
  commandRunning_ = true;
  UpdateCommandButtons();
  try {
    command();
  } catch (const std::exception& error) {
    ShowExceptionDisplay(this, QString::fromUtf8(error.what()));
  } catch (...) {
    ShowExceptionDisplay(this, QStringLiteral("Unexpected error"));
  }
  commandRunning_ = false;
  UpdateCommandButtons();
  if (exitPending_) QTimer::singleShot(0, this, &QWidget::close);
  return true;
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (commandRunning_) {
    // The running tool is never stopped; the program ends once the command returns.
    exitPending_ = true;
    exitNotice_->setText(tr("Exit requested: the program ends when the running command finishes."));
    exitNotice_->show();
    event->ignore();
    return;
  }
  event->accept();
}

void TMainForm::ExitBtnClick() { close(); }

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
