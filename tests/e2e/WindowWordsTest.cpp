// What the window tells a technician on the simulated network: the hardware question's
// safe default and the record of the answer, details that begin with the step that
// decided a failure, and a window that keeps its width while it says it will close.
//
// QUILLEX_GRAB_PNG=path saves a picture of the window with the exit notice.
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "DemoFolder.h"
#include "app/MainForm.h"
#include "app/ToolStatus.h"
#include "gui/ModalWatcher.h"
#include "gui/StartedWindow.h"
#include "support/CsvReader.h"
#include "ui_MainForm.h"

namespace fs = std::filesystem;
using nlohmann::json;
using quillex::test::DemoFolder;

namespace {

const QString Question = QStringLiteral("Warning: hardware configuration doesn't match");
const std::string OtherHardware = "dev=Quillex5 mac=02:A7:3C:00:00:00 hw=Phone 4-20 #2.0 pin=4 lines=1";

// The job records' rows, header left out.
std::vector<quillex::test::CsvRow> Records(const DemoFolder& demo) {
  auto rows = quillex::test::ReadCsv(quillex::test::ReadFile(demo.path() / "Reports" / "jobs.csv"));
  rows.erase(rows.begin());
  return rows;
}

// Runs `action` on the window once `tool` has started running in it.
void WhenRunning(quillex::TMainForm& form, const QString& tool, std::function<void()> action) {
  auto* running = form.findChild<quillex::ToolRunningText*>(QStringLiteral("ToolRunning"));
  QVERIFY(running != nullptr);
  auto done = std::make_shared<bool>(false);
  QObject::connect(running, &quillex::ToolRunningText::TextChanged, &form,
                   [=, &form](const QString& text) {
                     if (*done || !text.startsWith(QStringLiteral("Running ") + tool)) return;
                     *done = true;
                     QTimer::singleShot(0, &form, action);
                   });
}

void PressStopTool(quillex::TMainForm& form) {
  form.findChild<QPushButton*>(QStringLiteral("StopToolBtn"))->click();
}

}  // namespace

class WindowWordsTest : public QObject {
  Q_OBJECT

 private slots:
  // Enter on the mismatch question refuses; Yes overrides; the records say which, with
  // the device information read before the flash beside the one read after it.
  void theMismatchQuestionDefaultsToNo() {
    DemoFolder demo;
    demo.EditNetwork([](json& net) { DemoFolder::TargetA(net)["devinf"] = OtherHardware; });
    quillex::test::StartedWindow started{demo.path()};
    quillex::test::ModalWatcher watcher;
    bool pressYes = false;
    watcher.onBox = [&](QMessageBox& box) {
      if (box.windowTitle() != Question) return;
      QCOMPARE(box.standardButtons(), QMessageBox::Yes | QMessageBox::No);
      QCOMPARE(box.icon(), QMessageBox::Warning);
      if (pressYes) box.button(QMessageBox::Yes)->click();
      else QTest::keyClick(&box, Qt::Key_Return);
    };

    quillex::test::StartedWindow::Press(started.form.Form().DownloadBtn);
    QCOMPARE(watcher.boxes.back().text, QStringLiteral("HW doesn't match, upgrade failed."));

    pressYes = true;
    quillex::test::StartedWindow::Press(started.form.Form().DownloadBtn);
    QVERIFY2(watcher.boxes.back().text.startsWith(QStringLiteral("Upgrade complete.")),
             qPrintable(watcher.boxes.back().text));

    const auto rows = Records(demo);
    QCOMPARE(rows.size(), std::size_t{2});
    QCOMPARE(rows[0][10], std::string("refused"));
    QCOMPARE(rows[0][13], std::string("refused"));
    QCOMPARE(rows[0][12], OtherHardware);
    QCOMPARE(rows[0][9], std::string());
    QCOMPARE(rows[1][10], std::string("ok"));
    QCOMPARE(rows[1][13], std::string("overridden"));
    QCOMPARE(rows[1][12], OtherHardware);
    QVERIFY2(!rows[1][9].empty() && rows[1][9] != OtherHardware, rows[1][9].c_str());
  }

  // A target that does not answer gets the mismatch box the Download has always shown, but
  // its details lead with what happened and speak of no answer, since no question was asked.
  void aSilentTargetsDetailsSayWhyAndAskNothing() {
    DemoFolder demo;
    demo.EditNetwork([](json& net) { DemoFolder::TargetA(net)["no_answer"] = true; });
    quillex::test::StartedWindow started{demo.path()};
    quillex::test::ModalWatcher watcher;
    quillex::test::StartedWindow::Press(started.form.Form().DownloadBtn);
    for (const auto& seen : watcher.boxes) QVERIFY2(seen.caption != Question, qPrintable(seen.text));
    const auto& box = watcher.boxes.back();
    QCOMPARE(box.text, QStringLiteral("HW doesn't match, upgrade failed."));
    QVERIFY2(box.details.startsWith(QStringLiteral("This time: get_devinf.bat")), qPrintable(box.details));
    QVERIFY2(!box.details.contains(QStringLiteral("answered No")), qPrintable(box.details));
  }

  // "Upgrade Fail" says only that the Download failed: its details name the step.
  void failureDetailsBeginWithTheDecidingLine() {
    const struct {
      int code;
      QString line;
    } cases[] = {
        {-101, QStringLiteral("Err: invalid input of program_flash.bat.")},
        {-102, QStringLiteral("Err: failed to process parameters of mkprm.exe")},
        {-103, QStringLiteral("Err: prm.inf not found.")},
        {-104, QStringLiteral("Err: image generation failed.")},
        {-105, QStringLiteral("Err: flash programming failed.")},
        {-1, QStringLiteral("Err: can't run program_flash.bat")},
        {-7, QStringLiteral("Err: upgrade fail.")},
    };
    DemoFolder demo;
    quillex::test::StartedWindow started{demo.path()};
    quillex::test::ModalWatcher watcher;
    for (const auto& c : cases) {
      demo.EditNetwork(
          [&](json& net) { DemoFolder::TargetA(net)["faults"] = {{"exit", {{"program_flash.bat", c.code}}}}; });
      quillex::test::StartedWindow::Press(started.form.Form().DownloadBtn);
      const quillex::test::SeenBox& box = watcher.boxes.back();
      QCOMPARE(box.text, QStringLiteral("Upgrade Fail"));
      QVERIFY2(box.details.startsWith(c.line + QStringLiteral("\n\nWhat to do:\n")), qPrintable(box.details));
    }
  }

  // Stop Tool during the flash: the box's details and the record say so.
  void aStoppedFlashIsReportedAsStopped() {
    DemoFolder demo;
    demo.EditNetwork([](json& net) { DemoFolder::TargetA(net)["faults"] = {{"delay", {{"program_flash.bat", 60}}}}; });
    quillex::test::StartedWindow started{demo.path()};
    quillex::test::ModalWatcher watcher;
    watcher.onBox = [](QMessageBox& box) {
      if (box.objectName() == QStringLiteral("StopToolQuestion")) box.button(QMessageBox::Yes)->click();
    };
    WhenRunning(started.form, QStringLiteral("program_flash.bat"), [&] { PressStopTool(started.form); });

    quillex::test::StartedWindow::Press(started.form.Form().DownloadBtn);

    const quillex::test::SeenBox& box = watcher.boxes.back();
    QCOMPARE(box.text, QStringLiteral("Upgrade Fail"));
    QVERIFY2(box.details.startsWith(QStringLiteral("program_flash.bat stopped by you after ")), qPrintable(box.details));
    const auto rows = Records(demo);
    QCOMPARE(rows.back()[10], std::string("stopped"));
    QVERIFY2(rows.back()[11].starts_with("program_flash.bat stopped by you after "), rows.back()[11].c_str());
  }

  // Exit while a tool runs: the notice is cut to the window's width, whole in its tooltip.
  void exitDuringAToolKeepsTheWindowsWidth() {
    DemoFolder demo;
    demo.EditNetwork([](json& net) { DemoFolder::TargetA(net)["faults"] = {{"delay", {{"program_flash.bat", 60}}}}; });
    quillex::test::StartedWindow started{demo.path()};
    quillex::TMainForm& form = started.form;
    quillex::test::ModalWatcher watcher;
    watcher.onBox = [](QMessageBox& box) {
      if (box.objectName() == QStringLiteral("StopToolQuestion")) box.button(QMessageBox::Yes)->click();
    };
    const int width = form.width();
    int widthWithNotice = 0;
    int minimumWithNotice = 0;
    QString tooltip;
    WhenRunning(form, QStringLiteral("program_flash.bat"), [&] {
      form.Form().ExitBtn->click();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QCoreApplication::processEvents();
      auto* notice = form.findChild<QLabel*>(QStringLiteral("ExitNotice"));
      tooltip = notice->toolTip();
      widthWithNotice = form.width();
      minimumWithNotice = form.minimumSizeHint().width();
      const QString grab = QString::fromLocal8Bit(qgetenv("QUILLEX_GRAB_PNG"));
      if (!grab.isEmpty()) form.grab().save(grab + QStringLiteral(".exit.png"));
      PressStopTool(form);
    });

    quillex::test::StartedWindow::Press(form.Form().DownloadBtn);

    QVERIFY(form.ExitPending());
    QCOMPARE(tooltip, QStringLiteral("Exit requested: closing when this command ends (Stop Tool ends a tool)."));
    QCOMPARE(widthWithNotice, width);
    QVERIFY2(minimumWithNotice <= width, qPrintable(QString::number(minimumWithNotice)));
  }
};

QTEST_MAIN(WindowWordsTest)
#include "WindowWordsTest.moc"
