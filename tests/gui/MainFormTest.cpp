/*
 * Drives a real main window through clicks, timers and commands, then compares what its widgets,
 * caption and message boxes show with fixed expectations. Each test makes its own window, so no
 * window state passes from one to the next. Work goes in as a lambda given to RunCommand, which
 * comes back only when the lambda has ended. Whatever must happen in the meantime is therefore
 * arranged beforehand, by a single-shot timer or by a ModalWatcher that answers boxes from its own
 * timer. Results come back through captured locals that are checked after the command.
 */
#include <QElapsedTimer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <ctime>
#include <stdexcept>

#include "app/MainForm.h"
#include "app/ToolStatus.h"
#include "core/Explanations.h"
#include "ModalWatcher.h"
#include "support/TestSupport.h"
#include "tools/RunTool.h"
#include "ui_MainForm.h"

#ifdef _WIN32
#include <windows.h>
#endif

using quillex::TMainForm;

namespace {

// Processor time this process has used, in milliseconds. The Windows C library's clock()
// counts wall time, so there the kernel's own account is read.
double ProcessorMs() {
#ifdef _WIN32
  // The call fills four times, but only kernel and user count as processor time; created and ended
  // are there because it needs somewhere to write them.
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  auto ticks = [](const FILETIME& t) {
    // The high half is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
    // undefined. With high 0 and low 1,500,000 the result is 1,500,000 ticks, which the division
    // below turns into 150 ms.
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  return (ticks(kernel) + ticks(user)) / 10000.0;  // 100 ns ticks
#else
  // Multiplying by a double first keeps the division from being done in integers, which would drop
  // everything below a whole second.
  return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
#endif
}

}  // namespace

class MainFormTest : public QObject {
  Q_OBJECT

 private slots:
  void captionIsTheComposedTitle() {
    TMainForm form;
    form.show();
    QCOMPARE(form.windowTitle(),
             QStringLiteral("Quillex Firmware Upgrade Utility Version 1.7.5 (Phone_4-20_1.0)"));
  }

  void appDirIsTheCurrentDirectory() {
    TMainForm form;
    QCOMPARE(form.Context().AppDir, std::filesystem::current_path());
  }

  void tabsInOrderWithUpgradeActive() {
    TMainForm form;
    auto* tabs = form.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    QVERIFY(tabs != nullptr);
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->widget(0)->objectName(), QStringLiteral("UpgradeSheet"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("Upgrade"));
    QCOMPARE(tabs->widget(1)->objectName(), QStringLiteral("Diagnostic"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Diagnostic"));
    QCOMPARE(tabs->currentIndex(), 0);
  }

  void statusTimerTicksEverySecond() {
    TMainForm form;
    QVERIFY(form.StatusTimer()->isActive());
    QCOMPARE(form.StatusTimer()->interval(), 1000);
    QCOMPARE(form.StatusTimer()->objectName(), QStringLiteral("Timer1"));
  }

  void commandButtonsStartDisabledWithoutAReadyInterface() {
    TMainForm form;
    // The name also serves as the failure message, so a failed check tells which button it was.
    for (const char* name : {"DownloadBtn", "VersionBtn", "UpgradeMacQueryBtn", "DiagBtn", "DiagMacQueryBtn"}) {
      auto* button = form.findChild<QPushButton*>(QString::fromLatin1(name));
      QVERIFY2(button != nullptr, name);
      QVERIFY2(!button->isEnabled(), name);
    }
  }

  void exitButtonsCloseTheWindow() {
    for (const char* name : {"ExitBtn", "Button14"}) {
      // A new window for each button, because the first click closes the one it is made on.
      TMainForm form;
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      QTest::mouseClick(form.findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
      QVERIFY2(!form.isVisible(), name);
    }
  }

  void exitDuringACommandEndsTheProgramAfterItReturns() {
#ifdef _WIN32
    QSKIP("its tool is a shell script; the end-to-end tests run batch tools on Windows");
#endif
    quillex::test::TempDir dir;
    quillex::test::WriteScript(dir.path() / "slow.sh", "#!/bin/bash\nsleep 0.5\nexit 0\n");
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // The starting values are chosen so that a step that never ran is told apart where it matters:
    // result stays 99 unless the tool really returned its 0.
    bool closedDuringTool = false;
    bool secondCommandRan = false;
    int result = 99;
    // The timer is set before the tool starts and fires about 100 ms into its 500 ms sleep. That
    // works only because RunTool keeps handling events while it waits; if it blocked them, the
    // click would come after the tool had ended.
    form.RunCommand([&] {
      // Exit pressed while the tool runs: the window must stay until the command ends.
      QTimer::singleShot(100, &form, [&] {
        QTest::mouseClick(form.Form().ExitBtn, Qt::LeftButton);
        closedDuringTool = !form.isVisible();
        // A second command is refused while one runs.
        form.RunCommand([&] { secondCommandRan = true; });
      });
      result = quillex::RunTool(form.Context(), (dir.path() / "slow.sh").string(), "");
      // The tool has returned but the command has not, so the window must still be open with the
      // exit only noted. A failed check in here leaves just the lambda, not the test.
      QVERIFY(form.isVisible());
      QVERIFY(form.ExitPending());
    });
    QCOMPARE(result, 0);
    QVERIFY(!closedDuringTool);
    QVERIFY(!secondCommandRan);
    // Closing may need another turn of the event loop after RunCommand returns, so this check is
    // repeated for a while instead of made once.
    QTRY_VERIFY(!form.isVisible());
  }

  // What escapes a command is shown, as written, by the exception display; the window
  // then takes commands again.
  void exceptionFromACommandShowsTheExceptionDisplay() {
    TMainForm form;
    // Must exist before the command runs: the box is modal and holds up RunCommand until something
    // closes it.
    quillex::test::ModalWatcher watcher;
    // RunCommand returns true although the command threw: the result says that the command was
    // accepted, not that it succeeded. The markup in the text shows whether the box would render
    // it, and the missing full stop shows that the display adds one.
    QVERIFY(form.RunCommand([] { throw std::runtime_error("<b>Kernel</b> vanished"); }));
    QCOMPARE(watcher.boxes.size(), std::size_t{1});
    const auto& box = watcher.boxes.front();
    QCOMPARE(box.text, QStringLiteral("<b>Kernel</b> vanished."));
    QCOMPARE(box.format, Qt::PlainText);
    QCOMPARE(box.caption, QStringLiteral("Quillex Firmware Upgrade Utility"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY(box.details.contains(QStringLiteral("report it to support")));  // no entry of its own
    QVERIFY(!form.CommandRunning());
    bool ranAfter = false;
    QVERIFY(form.RunCommand([&] { ranAfter = true; }));
    QVERIFY(ranAfter);
  }

  // Error and warning boxes keep text, caption, icon and buttons and gain their
  // explanation as details; a success box gets none.
  void boxesCarryTheirExplanationAsDetails() {
    TMainForm form;
    quillex::test::ModalWatcher watcher;
    quillex::Ui& ui = form.Context().ui;
    const std::string missingTool = "Err: Can't find /opt/q/Kernel/version.bat";
    const std::string question =
        "Download the new firmware with hardware configuration = Phone_4-20_1.0 into the target which hardware "
        "configuration =Phone_4-10_1.0 ?";
    // Starts as true so that only a real No can make it false; the watcher answers a Yes/No
    // question with No.
    bool answer = true;
    // The order of these four calls fixes the indexes used below: 0 for the missing tool, 1 for
    // the failure, 2 for the question and 3 for the success box.
    form.RunCommand([&] {
      quillex::ShowError(ui, missingTool);
      ui.ShowMessage("Upgrade Fail", "Fail", quillex::BoxIcon::Error);
      answer = ui.AskYesNo(question, "Warning: hardware configuration doesn't match");
      ui.ShowMessage("Upgrade complete. Current Version is TQ5481 1.7.5 Jan  9 2007 11:58:56", "Success",
                     quillex::BoxIcon::None);
    });
    QVERIFY(!answer);
    QCOMPARE(watcher.boxes.size(), std::size_t{4});

    // Looks up the explanation by the same text and caption the box was given, then expects its
    // formatted form as the details. The null check leaves the lambda before entry is
    // dereferenced.
    const auto expectDetails = [&](std::size_t index, const std::string& text, const std::string& caption) {
      const auto* entry = quillex::ExplainMessage(text, caption);
      QVERIFY(entry != nullptr);
      QCOMPARE(watcher.boxes[index].text, QString::fromStdString(text));
      QCOMPARE(watcher.boxes[index].caption, QString::fromStdString(caption));
      QCOMPARE(watcher.boxes[index].details, QString::fromStdString(quillex::DetailsText(*entry)));
    };
    expectDetails(0, missingTool, "Error");
    QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(watcher.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    expectDetails(1, "Upgrade Fail", "Fail");
    expectDetails(2, question, "Warning: hardware configuration doesn't match");
    QCOMPARE(watcher.boxes[2].icon, QMessageBox::Warning);
    QCOMPARE(watcher.boxes[2].buttons, QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
    QVERIFY(watcher.boxes[3].details.isEmpty());
    QCOMPARE(watcher.boxes[3].icon, QMessageBox::NoIcon);
  }

  // The pause after a flash: events keep being handled, and the wait sleeps rather than
  // polling, so it costs next to no processor time.
  void pauseKeepsTheWindowAliveWithoutSpinning() {
    TMainForm form;
    bool handledMeanwhile = false;
    // Due at 100 ms, well inside the 600 ms wait, so the flag is set only if Wait lets events
    // through.
    QTimer::singleShot(100, &form, [&] { handledMeanwhile = true; });
    QElapsedTimer wall;
    wall.start();
    // Read right before the wait, so that the cost of making the window is not counted.
    const double cpuBefore = ProcessorMs();
    form.Context().ui.Wait(std::chrono::milliseconds(600));
    const double cpuMs = ProcessorMs() - cpuBefore;
    QVERIFY(wall.elapsed() >= 600);
    QVERIFY(handledMeanwhile);
    // The limit is a quarter of the 600 ms waited. A loop that polled without sleeping would use
    // close to the whole 600 ms of one core.
    QVERIFY2(cpuMs < 150, qPrintable(QStringLiteral("processor time %1 ms").arg(cpuMs)));
  }

  void toolRunIsShownInTheStatusBar() {
#ifdef _WIN32
    QSKIP("its tool is a shell script; the end-to-end tests run batch tools on Windows");
#endif
    quillex::test::TempDir dir;
    // A shell script despite its ending; the name matters because the status bar is expected to
    // quote it.
    quillex::test::WriteScript(dir.path() / "program_flash.bat", "#!/bin/bash\nsleep 2.5\n");
    TMainForm form;
    form.show();
    QString seen;
    form.RunCommand([&] {
      // The text has to be read while the tool runs, as it is empty again afterwards. At 2.2 s the
      // 2.5 s sleep is still going on. A last tick at 1.4 s gives 1 s, one at 2.1 s gives 2 s, so
      // both are accepted below.
      QTimer::singleShot(2200, &form, [&] { seen = form.findChild<quillex::ToolRunningText*>(QStringLiteral("ToolRunning"))->Text(); });
      quillex::RunTool(form.Context(), "program_flash.bat", "", dir.path());
    });
    // The seconds follow the window's status timer: its last tick before the look came
    // between 1.2 and 2.2 s into the run.
    QVERIFY2(seen == QStringLiteral("Running program_flash.bat\u2026 1 s") ||
                 seen == QStringLiteral("Running program_flash.bat\u2026 2 s"),
             qPrintable(seen));
    QVERIFY(form.findChild<quillex::ToolRunningText*>(QStringLiteral("ToolRunning"))->Text().isEmpty());
  }
};

// Supplies main with the application object that widgets need. The class is declared in this
// source file, so its moc output is included below; without that its Q_OBJECT code would be
// missing at link time.
QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
