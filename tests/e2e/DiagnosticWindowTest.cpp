// The Diagnostic tab and the Upgrade tab's query in the real window, against the
// simulated tool set of a fresh demo folder: A target 02-A7-3C-00-00-00 with the B
// targets ...-01 and ...-02 on its line.
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>

#include "DemoFolder.h"
#include "app/DiagSel.h"
#include "app/MainForm.h"
#include "gui/ModalWatcher.h"
#include "gui/StartedWindow.h"
#include "ui_DiagSel.h"
#include "ui_MainForm.h"

using quillex::TDiagSelForm;
using quillex::test::DemoFolder;
using quillex::test::ModalWatcher;
using quillex::test::StartedWindow;

// Presses the real window's buttons and reads back its fields, log panes and boxes. Each test
// makes its own demo folder and window, so none depends on what another left behind. The
// ModalWatcher has to exist before a press, because dialogs and boxes open while the press is
// still being handled. The longest test runs in sequence: the query fills in both MAC addresses,
// and Diagnose then works from those fields.
class DiagnosticWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Fixes the default locale, so numbers formatted through it have a decimal point whatever the
  // machine's settings; the expected texts, such as "21.70", are written that way.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  void queryOffersBothRemoteTargetsThenDiagnoseMeasuresTheChosenOne() {
    DemoFolder demo;
    StartedWindow window(demo.path());
    auto& ui = window.form.Form();
    ModalWatcher watcher;
    QStringList offered;
    bool noneSelected = false;
    int shownTimes = 0;
    // Runs while the press below is still under way, so it only records what it sees. A QVERIFY in
    // here would leave just the lambda; the checks come after the press.
    watcher.onDialog = [&](QDialog& shown) {
      // The cast is unchecked and holds only as long as this query opens no other kind of dialog.
      auto& dialog = static_cast<TDiagSelForm&>(shown);
      if (shownTimes++ != 0) return dialog.reject();  // the choice below did not take
      const auto items = dialog.Form().RSelItems->findChildren<QRadioButton*>();
      // Read before the click below, which selects an item.
      noneSelected = !dialog.SelectedItem().has_value();
      for (QRadioButton* item : items) offered << item->text();
      // Index 1 is the second entry, 02:A7:3C:00:00:02, which the Rmac fields must show
      // afterwards.
      QTest::mouseClick(items.at(1), Qt::LeftButton);
      QTest::mouseClick(dialog.Form().OkBtn, Qt::LeftButton);
    };

    window.Press(ui.DiagMacQueryBtn);

    QCOMPARE(offered, QStringList({"02:A7:3C:00:00:01", "02:A7:3C:00:00:02", "02:A7:3C:00:00:03",
                                    "02:A7:3C:00:00:04", "02:A7:3C:00:00:05", "02:A7:3C:00:00:06"}));
    QVERIFY(noneSelected);
    // A second showing would mean the choice was not accepted; the handler rejects it so the test
    // can end, and this count reports it.
    QCOMPARE(shownTimes, 1);
    QVERIFY(watcher.boxes.empty());
    QCOMPARE(window.Texts({ui.Lmac1, ui.Lmac2, ui.Lmac3, ui.Lmac4, ui.Lmac5, ui.Lmac6}),
             QStringList({"02", "A7", "3C", "00", "00", "00"}));
    QCOMPARE(window.Texts({ui.Rmac1, ui.Rmac2, ui.Rmac3, ui.Rmac4, ui.Rmac5, ui.Rmac6}),
             QStringList({"02", "A7", "3C", "00", "00", "02"}));

    // Measures the pair the query left in the fields, A ...:00 to B ...:02.
    window.Press(ui.DiagBtn);

    QVERIFY2(watcher.boxes.empty(), qPrintable(watcher.BoxTexts().join(QLatin1Char('|'))));
    // The simulated link A -> B2: SNR 21.7 dB, PER 0.0123, rate 8MBd/6bpb/ Mask1.
    QCOMPARE(window.Texts({ui.SNREdit, ui.PEREdit, ui.PEEdit}), QStringList({"21.70", "0.012", "8MBd/6bpb/Mask1"}));
    // The whole log is compared, each step followed by its "ok", so an extra or missing line fails
    // too.
    QCOMPARE(ui.DiagLogMemo->toPlainText().split(QLatin1Char('\n')),
             QStringList({"connect to A target(local):", "ok", "change directory to kernel:", "ok",
                          "run the cert.exe:", "ok", "leave kernel directory:", "ok", "check Kernel\\snr.tmp:", "ok",
                          "get SNR ,PER and PE:", "ok"}));
    QVERIFY(ui.UpgradeLogMemo->toPlainText().isEmpty());
  }

  void upgradeQueryFillsTheTargetMac() {
    DemoFolder demo;
    StartedWindow window(demo.path());
    auto& ui = window.form.Form();
    // 11 occurs nowhere in the target's address, so a field the query failed to fill would show.
    for (QLineEdit* field : {ui.Amac1, ui.Amac2, ui.Amac3, ui.Amac4, ui.Amac5, ui.Amac6}) field->setText("11");
    ModalWatcher watcher;

    window.Press(ui.UpgradeMacQueryBtn);

    QVERIFY(watcher.boxes.empty());
    QCOMPARE(window.Texts({ui.Amac1, ui.Amac2, ui.Amac3, ui.Amac4, ui.Amac5, ui.Amac6}),
             QStringList({"02", "A7", "3C", "00", "00", "00"}));
    QCOMPARE(ui.UpgradeLogMemo->toPlainText(), QStringLiteral("query target's MAC address :\n02:A7:3C:00:00:00\nOk."));
  }

  void peSettingWithInterpreterCharactersIsRefused() {
    DemoFolder demo;
    StartedWindow window(demo.path());
    auto& ui = window.form.Form();
    // To a command interpreter, & starts a second command and > redirects its output, so this text
    // would do more than set a value if it got that far.
    ui.DiagPEEdit->setText(QStringLiteral("255&echo>x"));
    ModalWatcher watcher;

    window.Press(ui.DiagBtn);

    QCOMPARE(watcher.boxes.size(), std::size_t{1});
    QVERIFY(watcher.boxes[0].text.startsWith(QStringLiteral("The PE setting \"255&echo>x\"")));
    QVERIFY(ui.DiagLogMemo->toPlainText().isEmpty());
    // The refusal leaves the result fields blank, whereas the failed tool run further down fills
    // them with "0".
    QCOMPARE(window.Texts({ui.SNREdit, ui.PEREdit, ui.PEEdit}), QStringList({"", "", ""}));
    QVERIFY(!std::filesystem::exists(demo.path() / "Kernel" / "snr.tmp"));

    // A plain word passes the check and reaches the tool, which refuses it: no result.
    ui.DiagPEEdit->setText(QStringLiteral("Auto"));
    window.Press(ui.DiagBtn);
    // The watcher keeps the boxes of both presses; mid(1) skips the refusal from the first.
    QCOMPARE(watcher.BoxTexts().mid(1), QStringList({"Err: Diagnose fail."}));
    QVERIFY(ui.DiagLogMemo->toPlainText().endsWith(QStringLiteral("Err: can't open Kernel\\snr.tmp")));
    QCOMPARE(window.Texts({ui.SNREdit, ui.PEREdit, ui.PEEdit}), QStringList({"0", "0", "0"}));
  }
};

// Supplies main() and runs the private slots as tests. The .moc include has to follow because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(DiagnosticWindowTest)
#include "DiagnosticWindowTest.moc"
