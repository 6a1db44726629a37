// TMainForm: the main window. It owns the controls (from MainForm.ui), the shared
// AppContext and the Qt side of the ports. Handlers are thin: read widgets, run one
// command through RunCommand, show what the command returned.
//
// One command at a time: while a command runs every command button is disabled, the
// status timer keeps ticking but cannot re-enable them, and Exit or the close box only
// asks for the program to end once the command has returned.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>

#include "app/QtUi.h"
#include "core/AppContext.h"
#include "net/NetworkPort.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTimer;

namespace Ui {
class TMainForm;
}

namespace quillex {

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  // The window on the given network port (main passes the system's; tests a fake). The
  // port must outlive the window.
  explicit TMainForm(NetworkPort& network, QWidget* parent = nullptr);
  // The window on a machine without interfaces: for tests of other parts of the window.
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  AppContext& Context() { return *ctx_; }
  ::Ui::TMainForm& Form() { return *ui_; }
  bool CommandRunning() const { return commandRunning_; }
  bool ExitPending() const { return exitPending_; }
  QTimer* StatusTimer() const { return timer1_; }

  // Runs one command: buttons off, the command, buttons back by readiness; an
  // exception that escapes the command is shown by the exception display. Refuses
  // (returns false) when a command already runs.
  bool RunCommand(const std::function<void()>& command);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ExitBtnClick();
  void IFSelectUpgradeChange();
  void IFSelectDiagChange();
  void Timer1Timer();
  // Looks up a tab's interface and shows the result in its panel; returns readiness.
  bool ShowStatus(QComboBox* select, QLabel* panel);
  void UpgradeReadinessUpdate();
  void DiagReadinessUpdate();
  void ShowDhcpNotice(QPlainTextEdit* memo);
  // The one place that decides which command buttons are enabled.
  void UpdateCommandButtons();

  std::unique_ptr<::Ui::TMainForm> ui_;
  std::unique_ptr<QtUi> qtUi_;
  std::unique_ptr<AppContext> ctx_;
  QTimer* timer1_ = nullptr;
  QLabel* exitNotice_ = nullptr;

  bool upgradeReady_ = false;
  bool diagReady_ = false;
  bool commandRunning_ = false;
  bool exitPending_ = false;
};

// The window caption: program title, version and hardware configuration.
QString MainWindowCaption();

}  // namespace quillex
