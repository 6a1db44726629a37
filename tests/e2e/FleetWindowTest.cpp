// The Fleet view driven as a technician would, on a demo folder of the simulated tool
// set: the Fleet button, a pasted list with a bad line, four workers, rows that move,
// a Stop, and the job records each target leaves.
//
// QUILLEX_GRAB_PNG=path saves pictures of the view and the main window.
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include "app/LogPaneMenu.h"
#include <QMenu>
#include <filesystem>

#include "DemoFolder.h"
#include "app/FleetView.h"
#include "app/MainForm.h"
#include "gui/ModalWatcher.h"
#include "gui/StartedWindow.h"
#include "support/CsvReader.h"
#include "ui_MainForm.h"

namespace fs = std::filesystem;
using nlohmann::json;
using quillex::FleetView;

namespace {

const QString NewFirmware = QStringLiteral("TQ5481 1.7.5 Jan  9 2007 11:58:56");

// The bench targets' list as a scanner would type it, with one line that is no MAC.
QString BenchList(int count) {
  QString list;
  for (int n = 0; n < count; ++n) {
    list += QStringLiteral("02-A7-3C-00-01-%1\n").arg(n, 2, 16, QLatin1Char('0')).toUpper();
    if (n == 2) list += QStringLiteral("02-A7-3C-00-01-ZZ\n");
  }
  return list;
}

class FleetWindow {
 public:
  FleetWindow() {
    // Fleet… in the Upgrade log's right-click menu.
    QMenu* menu = quillex::BuildLogPaneMenu(form.Form().UpgradeLogMemo, QStringLiteral("upgrade"), QString(), [] {});
    for (QAction* action : menu->actions()) {
      if (action->objectName() == QStringLiteral("FleetAction")) action->trigger();
    }
    delete menu;
    view = form.findChild<FleetView*>(QStringLiteral("FleetView"));
  }

  // Pastes the list, sets the workers as typed, and starts.
  void Start(const QString& list, int workers) {
    auto* edit = view->findChild<QPlainTextEdit*>(QStringLiteral("MacListEdit"));
    edit->clear();
    QApplication::clipboard()->setText(list);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    auto* spin = view->findChild<QSpinBox*>(QStringLiteral("WorkersSpin"));
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(workers));
    QCOMPARE(spin->value(), workers);
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("StartBtn")), Qt::LeftButton);
  }

  QTableWidget* Table() const { return view->findChild<QTableWidget*>(QStringLiteral("FleetTable")); }
  QString Cell(int row, int column) const { return Table()->item(row, column)->text(); }
  int Progress(int row) const { return view->Progress(row); }

  // Job records: target MAC, front end, verdict, decided by.
  QList<QStringList> Records() const {
    QList<QStringList> rows;
    const fs::path file = demo.path() / "Reports" / "jobs.csv";
    if (!fs::exists(file)) return rows;
    const auto csv = quillex::test::ReadCsv(quillex::test::ReadFile(file));
    for (std::size_t i = 1; i < csv.size(); ++i)
      rows << QStringList{QString::fromStdString(csv[i][6]), QString::fromStdString(csv[i][2]),
                          QString::fromStdString(csv[i][10]), QString::fromStdString(csv[i][11])};
    return rows;
  }

  void Grab(QWidget* widget, const QString& suffix) const {
    if (!grabPath.isEmpty()) widget->grab().save(grabPath + suffix);
  }

  quillex::test::DemoFolder demo;
  quillex::test::StartedWindow started{demo.path()};
  quillex::TMainForm& form = started.form;
  quillex::test::ModalWatcher watcher;
  FleetView* view = nullptr;
  const QString grabPath = QString::fromLocal8Bit(qgetenv("QUILLEX_GRAB_PNG"));
};

}  // namespace

class FleetWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void pastedListRunsWithFourWorkersAndEveryTargetGetsItsRecord() {
    FleetWindow window;
    QVERIFY(window.view != nullptr && window.view->isVisible());
    window.demo.EditNetwork([](json& network) {
      network["targets"][3 + 5]["faults"] = {{"exit", {{"program_flash.bat", -105}}}};
    });
    QSignalSpy ended(window.view, &FleetView::RunEnded);
    window.Start(BenchList(8), 4);

    // The bad line is marked and left out; the main window's commands wait.
    const QString problems = window.view->findChild<QLabel*>(QStringLiteral("ListProblems"))->text();
    QVERIFY2(problems.startsWith(QStringLiteral("Line 4: '02-A7-3C-00-01-ZZ' is not a MAC address")), qPrintable(problems));
    QCOMPARE(window.Table()->rowCount(), 8);
    QVERIFY(window.view->Running());
    QVERIFY(!window.form.Form().DownloadBtn->isEnabled());
    QVERIFY(!window.form.Form().VersionBtn->isEnabled());
    QVERIFY(ended.wait(120000));

    for (int row = 0; row < 8; ++row) {
      const bool faulty = row == 5;
      QCOMPARE(window.Cell(row, FleetView::VerdictColumn), faulty ? QStringLiteral("failed") : QStringLiteral("ok"));
      QCOMPARE(window.Cell(row, FleetView::AfterColumn), faulty ? QString() : NewFirmware);
      QCOMPARE(window.Cell(row, FleetView::BeforeColumn), QStringLiteral("1.7.1 Mar 30 2006 06:31:26"));
      QVERIFY(!window.Cell(row, FleetView::SecondsColumn).isEmpty());
      // The flash's own lines moved the bar: to 100 % when it went through, to 60 % where it failed.
      QCOMPARE(window.Progress(row), faulty ? 60 : 100);
    }
    QCOMPARE(window.Cell(5, FleetView::StepColumn), QStringLiteral("Err: flash programming failed."));
    // The step's tooltip, which followed the flash's output lines while it ran, says the end.
    QCOMPARE(window.Table()->item(5, FleetView::StepColumn)->toolTip(), QStringLiteral("Err: flash programming failed."));
    QCOMPARE(window.view->SummaryText(), QStringLiteral("8 of 8 done: 7 ok, 1 failed"));
    auto* status = window.form.findChild<QLabel*>(QStringLiteral("FleetStatus"));
    QCOMPARE(status->text(), QStringLiteral("Fleet: 8 of 8 done, 1 failed"));
    QVERIFY(window.form.Form().DownloadBtn->isEnabled());
    // The new folder's stored parameter file was made once, before the targets.
    QCOMPARE(window.watcher.boxes.size(), std::size_t{1});
    QCOMPARE(window.watcher.boxes[0].caption, QStringLiteral("Information"));

    // The failed row is marked by colour and word, and Enter on it opens its details.
    QTableWidgetItem* failed = window.Table()->item(5, FleetView::VerdictColumn);
    QVERIFY(failed->background().color() != window.Table()->item(4, FleetView::VerdictColumn)->background().color());
    QVERIFY(failed->data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral("failed: Err: flash programming failed.")));
    window.Table()->setFocus();
    window.Table()->setCurrentCell(5, FleetView::TargetColumn);
    QTest::keyClick(window.Table(), Qt::Key_Return);
    auto* details = window.view->findChild<QDialog*>(QStringLiteral("FleetDetailsView"));
    QVERIFY(details != nullptr);
    const QString text = details->findChild<QPlainTextEdit*>(QStringLiteral("FleetDetailsText"))->toPlainText();
    for (const QString& part : {QStringLiteral("Verdict: failed"), QStringLiteral("Start to upgrade 02-A7-3C-00-01-05"),
                                QStringLiteral("Err: flash programming failed."), QStringLiteral("\"Fail\": Upgrade Fail"),
                                QStringLiteral("program_flash.bat\""), QStringLiteral("Exit code: -105")})
      QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" in:\n") + text));
    window.Grab(details, QStringLiteral(".details.png"));
    details->close();

    const auto records = window.Records();
    QCOMPARE(records.size(), 8);
    for (const QStringList& record : records) {
      QCOMPARE(record[1], QStringLiteral("window"));
      QVERIFY2(!record[0].endsWith(QStringLiteral("ZZ")), qPrintable(record[0]));
    }
    QVERIFY(!fs::exists(window.demo.path() / "Reports" / ".fleet"));
    window.Grab(window.view, QStringLiteral(".fleet.png"));
    window.Grab(&window.form, QStringLiteral(".main.png"));
  }

  // Exit while a fleet runs: the notice says so at once (in the fleet's words), the
  // running targets finish with their records, then the window closes.
  void exitDuringARunSaysItWaitsForTheRunThenCloses() {
    FleetWindow window;
    QSignalSpy ended(window.view, &FleetView::RunEnded);
    window.Start(BenchList(2), 2);
    QVERIFY(window.view->Running());
    window.form.close();
    QVERIFY(window.form.ExitPending());
    QVERIFY(window.form.isVisible());
    const QString notice = window.form.findChild<QLabel*>(QStringLiteral("ExitNotice"))->toolTip();
    QCOMPARE(notice, QStringLiteral("Exit requested: closing when the fleet's run ends (Stop\u2026 in the Fleet view ends it sooner)."));
    QVERIFY(ended.wait(120000));
    QTRY_VERIFY(!window.form.isVisible());
    const auto records = window.Records();
    QCOMPARE(records.size(), 2);
    for (const QStringList& record : records) QCOMPARE(record[2], QStringLiteral("ok"));
    QVERIFY(!fs::exists(window.demo.path() / "Reports" / ".fleet"));
  }

  void stopEndsTheRunningFlashesAfterTheWarning() {
    FleetWindow window;
    window.demo.EditNetwork([](json& network) {
      for (int n = 0; n < 8; ++n) network["targets"][3 + n]["faults"] = {{"delay", {{"program_flash.bat", 120}}}};
    });
    QSignalSpy ended(window.view, &FleetView::RunEnded);
    window.Start(BenchList(8), 4);
    // Watch the rows until four targets flash.
    QTRY_COMPARE_WITH_TIMEOUT(
        [&] {
          int flashing = 0;
          for (int row = 0; row < 8; ++row)
            flashing += window.Cell(row, FleetView::StepColumn) == QStringLiteral("program_flash.bat");
          return flashing;
        }(),
        4, 60000);
    auto* status = window.form.findChild<QLabel*>(QStringLiteral("FleetStatus"));
    // The view closed, the status area still shows the run, and a click opens the view.
    window.view->close();
    QVERIFY(status->isVisible());
    QCOMPARE(status->text(), QStringLiteral("Fleet: 0 of 8 done, 0 failed"));
    window.Grab(&window.form, QStringLiteral(".running.png"));
    QTest::mouseClick(status, Qt::LeftButton);
    QVERIFY(window.view->isVisible());

    // First the choice (finishing the running targets is the default), then the flash's warning.
    window.watcher.onBox = [](QMessageBox& box) {
      if (box.objectName() == QStringLiteral("FleetStopChoice")) {
        QCOMPARE(box.defaultButton()->text(), QStringLiteral("Finish the running targets"));
        for (QAbstractButton* button : box.buttons()) {
          if (button->text().startsWith(QStringLiteral("Stop the tools now"))) button->click();
        }
        return;
      }
      QCOMPARE(box.objectName(), QStringLiteral("FleetStopQuestion"));
      QCOMPARE(box.defaultButton(), box.button(QMessageBox::No));  // a stopped flash can leave no firmware
      box.button(QMessageBox::Yes)->click();
    };
    QTest::mouseClick(window.view->findChild<QPushButton*>(QStringLiteral("StopBtn")), Qt::LeftButton);
    QVERIFY(ended.wait(60000));
    QStringList asked;
    for (const auto& box : window.watcher.boxes) asked << box.caption;
    QVERIFY2(asked.endsWith(QStringLiteral("Stop Tool")) && asked.contains(QStringLiteral("Stop the fleet")),
             qPrintable(asked.join(QLatin1Char('|'))));

    int stopped = 0;
    int notRun = 0;
    for (int row = 0; row < 8; ++row) {
      const QString verdict = window.Cell(row, FleetView::VerdictColumn);
      if (verdict == QStringLiteral("stopped")) {
        ++stopped;
        QVERIFY2(window.Cell(row, FleetView::StepColumn).startsWith(QStringLiteral("program_flash.bat stopped by you after ")),
                 qPrintable(window.Cell(row, FleetView::StepColumn)));
      } else {
        QCOMPARE(verdict, QStringLiteral("not run"));
        ++notRun;
      }
    }
    QCOMPARE(stopped, 4);
    QCOMPARE(notRun, 4);
    const auto records = window.Records();
    QCOMPARE(records.size(), 4);
    for (const QStringList& record : records) QCOMPARE(record[2], QStringLiteral("stopped"));
    QVERIFY(!fs::exists(window.demo.path() / "Reports" / ".fleet"));
    QVERIFY(window.form.Form().DownloadBtn->isEnabled());

    // The stopped targets, and only they, run again; the main window's Tool Output lists
    // their tools grouped by target.
    const QList<QStringList> before = window.Records();
    window.demo.EditNetwork([](json& network) {
      for (int n = 0; n < 8; ++n) network["targets"][3 + n].erase("faults");
    });
    auto* retry = window.view->findChild<QPushButton*>(QStringLiteral("RetryFailedBtn"));
    QVERIFY(retry->isEnabled());
    window.watcher.onBox = nullptr;
    QTest::mouseClick(retry, Qt::LeftButton);
    QVERIFY(ended.wait(120000));
    QCOMPARE(window.Table()->rowCount(), 4);
    for (int row = 0; row < 4; ++row) QCOMPARE(window.Cell(row, FleetView::VerdictColumn), QStringLiteral("ok"));
    QCOMPARE(window.Records().size(), before.size() + 4);
    const auto groups = quillex::FleetToolRuns(&window.form);
    QCOMPARE(groups.size(), std::size_t{4});
    QCOMPARE(QString::fromStdString(groups[0].first), window.Cell(0, FleetView::TargetColumn));
  }
};

QTEST_MAIN(FleetWindowTest)
#include "FleetWindowTest.moc"
