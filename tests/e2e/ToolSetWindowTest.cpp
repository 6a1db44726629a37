// The real window against the simulated tool set where the platform shows through: the
// system's own network adapters at start-up, each failure code of program_flash.bat on
// its way back from the tool (on Windows through the command interpreter's exit /b), and
// a program folder whose name is not ASCII.
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "DemoFolder.h"
#include "app/MainForm.h"
#include "core/PathText.h"
#include "gui/ModalWatcher.h"
#include "gui/StartedWindow.h"
#include "net/NetworkPort.h"
#include "ui_MainForm.h"

using quillex::test::DemoFolder;
using quillex::test::ModalWatcher;
using quillex::test::StartedWindow;

namespace {

// Written with its caption in front, the form Boxes() builds, so it can be compared directly with
// an element of that list.
const QString Success = QStringLiteral("Success: Upgrade complete. Current Version is TQ5481 1.7.5 Jan  9 2007 11:58:56");

// Flattens the recorded boxes to "caption: text" in the order they were shown, so a single
// comparison covers their number, order, captions and wording.
QStringList Boxes(const ModalWatcher& watcher) {
  QStringList texts;
  for (const auto& box : watcher.boxes) texts << box.caption + QStringLiteral(": ") + box.text;
  return texts;
}

}  // namespace

class ToolSetWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void startsWithTheSystemsAdapters() {
#ifndef _WIN32
    QSKIP("the Linux interface list has its own tests on a network namespace");
#else
    // Wine's capture library and adapter table stand for a PC's: its adapters are listed
    // and no box complains.
    DemoFolder demo;
    // Created before the form, so that a box raised while the form is being constructed is caught
    // too.
    ModalWatcher watcher;
    quillex::SystemNetworkPort network;
    // The form is given no folder, so the working directory points at the demo folder just while
    // it is constructed, and is put back before the window is shown.
    const auto ours = std::filesystem::current_path();
    std::filesystem::current_path(demo.path());
    quillex::TMainForm form(network);
    std::filesystem::current_path(ours);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Keeps the event loop running a little longer, so a box that comes late still counts against
    // the empty list below.
    QTest::qWait(200);
    QCOMPARE(Boxes(watcher), QStringList{});
    QVERIFY(form.Form().IFSelectUpgrade->count() > 0);
    QCOMPARE(form.Form().IFSelectDiag->count(), form.Form().IFSelectUpgrade->count());
#endif
  }

  void flashFailureCodesReachTheLog_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("line");
    QTest::newRow("-101") << -101 << QStringLiteral("Err: invalid input of program_flash.bat.");
    QTest::newRow("-102") << -102 << QStringLiteral("Err: failed to process parameters of mkprm.exe");
    QTest::newRow("-103") << -103 << QStringLiteral("Err: prm.inf not found.");
    QTest::newRow("-104") << -104 << QStringLiteral("Err: image generation failed.");
    QTest::newRow("-105") << -105 << QStringLiteral("Err: flash programming failed.");
  }

  void flashFailureCodesReachTheLog() {
    QFETCH(int, code);
    QFETCH(QString, line);
    DemoFolder demo;
    demo.EditNetwork([&](nlohmann::json& network) {
      // Makes the simulated program_flash.bat end with this row's code. For -103 the log must then
      // end with "Err: prm.inf not found." followed by "Err: upgrade fail.".
      DemoFolder::TargetA(network)["faults"] = {{"exit", {{"program_flash.bat", code}}}};
    });
    StartedWindow window(demo.path());
    ModalWatcher watcher;

    StartedWindow::Press(window.form.Form().DownloadBtn);

    // back() on an empty list is undefined, so this check has to come first. Only the last box is
    // compared, because a first download can also show the notice about a missing
    // prm_Quillex5.dat, as the next test expects.
    QVERIFY(!watcher.boxes.empty());
    QCOMPARE(Boxes(watcher).back(), QStringLiteral("Fail: Upgrade Fail"));
    const QString log = window.form.Form().UpgradeLogMemo->toPlainText();
    QVERIFY2(log.endsWith(line + QStringLiteral("\nErr: upgrade fail.")), qPrintable(log));
  }

  // The name mixes ü and Ω, which Windows-1252 cannot both hold, so a conversion through that code
  // page on the way to the tool or the message would damage it.
  void programFolderWithANonAsciiName() {
    DemoFolder demo("Prüfplatz Ωmega");
    StartedWindow window(demo.path());
    ModalWatcher watcher;

    StartedWindow::Press(window.form.Form().DownloadBtn);

    const QString stored = QString::fromStdString(quillex::PathText(demo.path() / "Tool" / "prm_Quillex5.dat"));
    // Checks the expected text itself. If PathText garbled the name, the window's message could be
    // garbled in the same way and the comparison below would still pass.
    QVERIFY(stored.contains(QStringLiteral("Prüfplatz Ωmega")));
    QCOMPARE(Boxes(watcher),
             (QStringList{QStringLiteral("Information: Can't find ") + stored + QStringLiteral("\nTry to create it."),
                          Success}));
    // The boxes show only what was said; this shows that the file was created under the real
    // folder name.
    QVERIFY(std::filesystem::exists(demo.path() / "Tool" / "prm_Quillex5.dat"));
  }
};

QTEST_MAIN(ToolSetWindowTest)
#include "ToolSetWindowTest.moc"
