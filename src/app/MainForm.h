// TMainForm: the main window. It owns the controls (from MainForm.ui), the shared
// AppContext and the Qt side of the ports. Handlers are thin: read widgets, run one
// command through RunCommand, show what the command returned.
//
// One command at a time: while a command runs every command button is disabled, the
// status timer keeps ticking but cannot re-enable them, and Exit or the close box only
// asks for the program to end once the command has returned.
#pragma once

#include <QMainWindow>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/HandlerGuard.h"
#include "app/QtLogPane.h"
#include "app/QtUi.h"
#include "core/AppContext.h"
#include "jobs/JobRun.h"
#include "net/NetworkPort.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QLineEdit;
class QTimer;

namespace Ui {
class TMainForm;
}

namespace quillex {

class NoticeLabel;
class StatusArea;

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  // The window on the given network port (main passes the system's; tests a fake). The
  // port must outlive the window.
  explicit TMainForm(NetworkPort& network, QWidget* parent = nullptr);
  // The same, working in `appDir` rather than the current directory.
  TMainForm(NetworkPort& network, std::filesystem::path appDir, QWidget* parent = nullptr);
  // The window on a machine without interfaces: for tests of other parts of the window.
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  AppContext& Context() { return *ctx_; }
  ::Ui::TMainForm& Form() { return *ui_; }
  bool CommandRunning() const { return commandRunning_; }
  bool ExitPending() const { return exitPending_; }
  QTimer* StatusTimer() const { return timer1_; }
  // The guard every handler of the window runs behind.
  HandlerGuard& Guard() { return guard_; }

  // Runs one command: buttons off, the command, buttons back by readiness; an
  // exception that escapes the command is shown by the exception display. Refuses
  // (returns false) when a command already runs.
  bool RunCommand(const std::function<void()>& command);
  // A fleet run counts as a command while it runs: buttons off, Exit waits for its end.
  void SetFleetRunning(bool running);
  // The status area's two rows and its Views menu.
  StatusArea* Status() const { return statusArea_; }
  // The job records of this run, for the views that write records of their own.
  JobLog& Jobs() { return jobs_; }

 public slots:
  // The line survey and line monitor views, made on first use.
  void openLineSurvey();
  void openLineMonitor();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A handler as a slot, run behind the window's guard under its own name.
  std::function<void()> Guarded(std::string name, void (TMainForm::*handler)());
  void ExitBtnClick();
  void IFSelectUpgradeChange();
  void IFSelectDiagChange();
  void VersionBtnClick();
  void DownloadBtnClick();
  void UpgradeMacQueryBtnClick();
  void DiagMacQueryBtnClick();
  void DiagBtnClick();
  // Writes a MAC into its six fields, two upper-case hex digits each.
  static void ShowMac(const std::array<QLineEdit*, 6>& fields, const Mac& mac);
  // The Upgrade tab's interface as the list shows it, for the job record.
  std::string UpgradeInterfaceText() const;
  // The Diagnostic tab's, likewise.
  std::string DiagInterfaceText() const;
  // A job record not yet in jobs.csv: said once, as a note in the status bar.
  void ShowJobWarning(const std::optional<std::string>& note);

  // The texts of a tab's MAC fields in reading order.
  std::array<std::string, 6> UpgradeFieldTexts() const;
  std::array<std::string, 12> DiagFieldTexts() const;

  // + and - on one MAC field; a text that is not hexadecimal throws, so the guard shows
  // the exception display, and leaves the field as it was.
  void IncrementMacByte(QLineEdit* field);
  void DecrementMacByte(QLineEdit* field);
  void Amac4IncClick();
  void Amac5IncClick();
  void Amac6IncClick();
  void Amac4DecClick();
  void Amac5DecClick();
  void Amac6DecClick();
  void Lmac4IncClick();
  void Lmac5IncClick();
  void Lmac6IncClick();
  void Lmac4DecClick();
  void Lmac5DecClick();
  void Lmac6DecClick();
  void Rmac4IncClick();
  void Rmac5IncClick();
  void Rmac6IncClick();
  void Rmac4DecClick();
  void Rmac5DecClick();
  void Rmac6DecClick();

  // Key handlers of the log panes and the PE field: the service chord.
  void UpgradeLogMemoKeyDown(int key, Qt::KeyboardModifiers shift);
  void PEEditKeyDown(int key, Qt::KeyboardModifiers shift);
  void Timer1Timer();
  // Looks up a tab's interface and shows the result in its panel; returns readiness.
  bool ShowStatus(QComboBox* select, QLabel* panel);
  void UpgradeReadinessUpdate();
  void DiagReadinessUpdate();
  void ShowDhcpNotice(QPlainTextEdit* memo);
  // The one place that decides which command buttons are enabled.
  void UpdateCommandButtons();
  // The not-ready notice in the status area, from what the work folder holds now.
  void ShowReadiness();
  // Its click: what is missing, which commands it stops and where to copy it.
  void ShowNotReady();
  // Views > Job Records Folder: Reports, made if missing, in the file manager.
  void OpenJobRecordsFolder();

  std::unique_ptr<::Ui::TMainForm> ui_;
  HandlerGuard guard_{this};
  std::unique_ptr<QtUi> qtUi_;
  std::unique_ptr<AppContext> ctx_;
  std::unique_ptr<QtLogPane> upgradeLog_;
  std::unique_ptr<QtLogPane> diagLog_;
  JobLog jobs_{FrontEnd::Window};  // Get Version, Download and Diagnose records, this run
  QTimer* timer1_ = nullptr;
  StatusArea* statusArea_ = nullptr;
  NoticeLabel* exitNotice_ = nullptr;
  NoticeLabel* kernelNotice_ = nullptr;  // the work folder lacks tools or the parameter file

  bool upgradeReady_ = false;
  bool diagReady_ = false;
  bool commandRunning_ = false;
  bool fleetRunning_ = false;  // the running command is a fleet's run
  bool exitPending_ = false;
};

// The window caption: program title, version and hardware configuration.
QString MainWindowCaption();

}  // namespace quillex
