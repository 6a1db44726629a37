#include "app/MainForm.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <exception>
#include <filesystem>

#include "app/ExceptionDisplay.h"
#include "core/BuildInfo.h"
#include "ui_MainForm.h"

namespace quillex {

namespace {

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString MainWindowCaption() {
  return FromView(ProgramTitle) + QStringLiteral(" Version ") + FromView(ProgramVersion) +
         QStringLiteral(" (") + FromView(BuildHwConfig) + QStringLiteral(")");
}

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent), ui_(std::make_unique<::Ui::TMainForm>()) {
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
  timer1_->start();

  exitNotice_ = new QLabel(this);
  exitNotice_->setObjectName(QStringLiteral("ExitNotice"));
  exitNotice_->hide();
  statusBar()->addPermanentWidget(exitNotice_);

  qtUi_ = std::make_unique<QtUi>(this, statusBar());
  setWindowTitle(MainWindowCaption());
  ctx_ = std::make_unique<AppContext>(*qtUi_, std::filesystem::current_path());

  connect(ui_->ExitBtn, &QPushButton::clicked, this, &TMainForm::ExitBtnClick);
  connect(ui_->Button14, &QPushButton::clicked, this, &TMainForm::ExitBtnClick);

  UpdateCommandButtons();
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

void TMainForm::Timer1Timer() {
  // Readiness of both tabs is refreshed here once the interface status is wired in.
  UpdateCommandButtons();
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
