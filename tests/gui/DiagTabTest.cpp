// The query and Diagnose buttons of the real window, with tiny tool scripts in a
// temporary utility folder: what the handlers write into the fields.
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "app/MainForm.h"
#include "gui/ModalWatcher.h"
#include "gui/StartedWindow.h"
#include "support/TestSupport.h"
#include "ui_MainForm.h"

using quillex::test::ModalWatcher;
using quillex::test::StartedWindow;
using quillex::test::TempDir;
using quillex::test::WriteFile;
using quillex::test::WriteScript;

// Each test puts small bash scripts under the tools' names in a temporary Kernel folder, opens the
// window on that folder and presses one button. The checks follow straight after Press, so they
// rely on it returning only when the handler has finished.
class DiagTabTest : public QObject {
  Q_OBJECT

 private slots:
  // The default locale belongs to the whole process. QTest runs cleanup after a failed test as
  // well, so the German setting below cannot reach the tests that follow.
  void cleanup() { QLocale::setDefault(QLocale::c()); }

  void diagnoseClearsThenShowsTheResultWithTheLocalesSeparator() {
    TempDir dir;
    WriteScript(dir.path() / "Kernel" / "read.exe", "#!/bin/bash\nexit 0\n");
    // The file "running" exists only while the script works, and the 0.3 second sleep keeps it
    // there long enough to be noticed. It is created by a relative name and looked for in Kernel,
    // so the tool has to run with Kernel as its working directory.
    WriteScript(dir.path() / "Kernel" / "per_test.bat",
                "#!/bin/bash\ntouch running\nsleep 0.3\n"
                "echo '12:03 pkts 10000 per 0.5 snr 35.2 db, rate: 16MBd/8bpb/ Mask2' > snr.tmp\nrm running\n");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    StartedWindow window(dir.path());
    auto& ui = window.form.Form();
    // A stale value, so that the "0" seen during the test can only come from the handler clearing
    // the field.
    ui.SNREdit->setText(QStringLiteral("99"));
    // What the field shows while the line test runs.
    QString duringTest;
    // Samples the field every 10 ms while Press is still busy. This works only if the window goes
    // on handling events while the tool runs; if it did not, duringTest would stay empty and the
    // comparison with "0" would fail.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, &window.form, [&] {
      if (std::filesystem::exists(dir.path() / "Kernel" / "running")) duringTest = ui.SNREdit->text();
    });
    probe.start(10);
    ModalWatcher watcher;

    window.Press(ui.DiagBtn);

    QCOMPARE(duringTest, QStringLiteral("0"));
    // From the script's line, 35.2 becomes "35,20" with two decimals, 0.5 becomes "0,5", and the
    // blank inside "16MBd/8bpb/ Mask2" is dropped.
    QCOMPARE(window.Texts({ui.SNREdit, ui.PEREdit, ui.PEEdit}), QStringList({"35,20", "0,5", "16MBd/8bpb/Mask2"}));
    // With the cursor at the start, a text longer than the field shows its beginning.
    QCOMPARE(ui.PEEdit->cursorPosition(), 0);
    QCOMPARE(ui.DiagLogMemo->toPlainText(),
             QStringLiteral("connect to A target(local):\nok\nchange directory to kernel:\nok\nrun the cert.exe:\nok\n"
                            "leave kernel directory:\nok\ncheck Kernel\\snr.tmp:\nok\nget SNR ,PER and PE:\nok"));
    QVERIFY(ui.UpgradeLogMemo->toPlainText().isEmpty());
    QVERIFY(watcher.boxes.empty());
  }

  void refusedPeSettingKeepsEverything() {
    TempDir dir;
    // Leaves a trace if it runs. The trace is looked for in the program folder and not in Kernel,
    // because the log above has the connection step before the change to the kernel directory.
    WriteScript(dir.path() / "Kernel" / "read.exe", "#!/bin/bash\ntouch read.ran\nexit 0\n");
    StartedWindow window(dir.path());
    auto& ui = window.form.Form();
    ui.SNREdit->setText(QStringLiteral("35.20"));
    ui.PEREdit->setText(QStringLiteral("0.5"));
    ui.PEEdit->setText(QStringLiteral("ABCD"));
    // Holds characters that a command interpreter would act on. The setting has to be refused
    // before a tool starts and before the old results are cleared, so the log stays empty,
    // read.ran is missing and the three result fields keep their values.
    ui.DiagPEEdit->setText(QStringLiteral("255 & del *"));
    ModalWatcher watcher;

    window.Press(ui.DiagBtn);

    QCOMPARE(watcher.boxes.size(), std::size_t{1});
    QCOMPARE(watcher.boxes[0].caption, QStringLiteral("Error"));
    QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
    QVERIFY2(watcher.boxes[0].text.contains(QStringLiteral("\"255 & del *\"")), qPrintable(watcher.boxes[0].text));
    QCOMPARE(window.Texts({ui.SNREdit, ui.PEREdit, ui.PEEdit}), QStringList({"35.20", "0.5", "ABCD"}));
    QCOMPARE(ui.DiagPEEdit->text(), QStringLiteral("255 & del *"));
    QVERIFY(ui.DiagLogMemo->toPlainText().isEmpty());
    QVERIFY(!std::filesystem::exists(dir.path() / "read.ran"));
  }

  void failedUpgradeQueryRewritesTheFieldsInUpperCase() {
    TempDir dir;
    // The tool itself succeeds, but its address is written with hyphens instead of the colons used
    // in the next test, and the window reports that as a failed query.
    WriteScript(dir.path() / "Kernel" / "query_address.bat", "#!/bin/bash\necho 02-A7-3C-0A-0B-0C > query_address.tmp\n");
    StartedWindow window(dir.path());
    auto& ui = window.form.Form();
    ui.Amac4->setText(QStringLiteral("0a"));
    ui.Amac6->setText(QStringLiteral("ff"));
    ModalWatcher watcher;

    window.Press(ui.UpgradeMacQueryBtn);

    QCOMPARE(watcher.BoxTexts(), QStringList({"Can't query MAC address."}));
    // The fields keep their own values, rewritten in upper case: "0a" becomes "0A" and "ff"
    // becomes "FF". Nothing is taken from the rejected answer, or the last two would read 0B and
    // 0C.
    QCOMPARE(window.Texts({ui.Amac1, ui.Amac2, ui.Amac3, ui.Amac4, ui.Amac5, ui.Amac6}),
             QStringList({"02", "A7", "3C", "0A", "00", "FF"}));
    QCOMPARE(ui.UpgradeLogMemo->toPlainText(),
             QStringLiteral("query target's MAC address :\nErr: Can't query target's MAC address."));
  }

  void diagnosticQueryWritesBothRows() {
    TempDir dir;
    // Single digits and lower case are accepted: "2:a7:3c:0:0:1" has to fill the A row as 02 A7 3C
    // 00 00 01.
    WriteScript(dir.path() / "Kernel" / "query_address.bat", "#!/bin/bash\necho 2:a7:3c:0:0:1 > query_address.tmp\n");
    WriteScript(dir.path() / "Kernel" / "get_stations.bat",
                "#!/bin/bash\nprintf '02:A7:3C:00:00:01\\n02:A7:3C:00:00:1b\\n' > get_stations.tmp\n");
    StartedWindow window(dir.path());
    auto& ui = window.form.Form();
    ModalWatcher watcher;

    window.Press(ui.DiagMacQueryBtn);

    QVERIFY(watcher.boxes.empty());
    QCOMPARE(window.Texts({ui.Lmac1, ui.Lmac2, ui.Lmac3, ui.Lmac4, ui.Lmac5, ui.Lmac6}),
             QStringList({"02", "A7", "3C", "00", "00", "01"}));
    // The station list also contains the A target's own address. That one is passed over, and the
    // single address left, ending in 1b, goes to the B row in upper case.
    QCOMPARE(window.Texts({ui.Rmac1, ui.Rmac2, ui.Rmac3, ui.Rmac4, ui.Rmac5, ui.Rmac6}),
             QStringList({"02", "A7", "3C", "00", "00", "1B"}));
    QVERIFY(ui.DiagLogMemo->toPlainText().isEmpty());

    // No remote station: the B row shows zeros after the box.
    WriteScript(dir.path() / "Kernel" / "get_stations.bat", "#!/bin/bash\necho 02:A7:3C:00:00:01 > get_stations.tmp\n");
    // The list now holds the A target alone, so no candidate is left, and the zeros must replace
    // the address that the first query wrote.
    window.Press(ui.DiagMacQueryBtn);
    QCOMPARE(watcher.BoxTexts(), QStringList({"Can't find B Target (Remote Target)"}));
    QCOMPARE(window.Texts({ui.Rmac1, ui.Rmac2, ui.Rmac3, ui.Rmac4, ui.Rmac5, ui.Rmac6}),
             QStringList({"00", "00", "00", "00", "00", "00"}));
  }
};

QTEST_MAIN(DiagTabTest)
#include "DiagTabTest.moc"
