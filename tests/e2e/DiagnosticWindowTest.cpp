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
#include "support/FakeNetworkPort.h"
#include "ui_DiagSel.h"
#include "ui_MainForm.h"

using quillex::TDiagSelForm;
using quillex::TMainForm;
using quillex::test::DemoFolder;
using quillex::test::FakeNetworkPort;
using quillex::test::ModalWatcher;

namespace {

// A demo folder and the window started in it as the program is (its folder is the current
// directory at start-up; ours is put back at once), on a PC with one ready interface.
struct Demo {
  Demo() : ours(Enter(folder.path(), network)), form(network) {
    std::filesystem::current_path(ours);
    form.show();
  }
  static std::filesystem::path Enter(const std::filesystem::path& dir, FakeNetworkPort& port) {
    port.AddDevice("sim0", "Simulated HPNA adapter", "192.0.2.2");
    port.SetAdapter("sim0", false, "192.0.2.2");
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    return previous;
  }
  static void Press(QPushButton* button) {
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
  }
  static QStringList Texts(std::initializer_list<QLineEdit*> fields) {
    QStringList texts;
    for (QLineEdit* field : fields) texts << field->text();
    return texts;
  }
  std::filesystem::path Kernel() const { return folder.path() / "Kernel"; }

  DemoFolder folder;
  FakeNetworkPort network;
  std::filesystem::path ours;
  TMainForm form;
};

}  // namespace

class DiagnosticWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  void queryOffersBothRemoteTargetsThenDiagnoseMeasuresTheChosenOne() {
    Demo demo;
    auto& ui = demo.form.Form();
    ModalWatcher watcher;
    QStringList offered;
    bool noneSelected = false;
    int shownTimes = 0;
    watcher.onDialog = [&](QDialog& shown) {
      auto& dialog = static_cast<TDiagSelForm&>(shown);
      if (shownTimes++ != 0) return dialog.reject();  // the choice below did not take
      const auto items = dialog.Form().RSelItems->findChildren<QRadioButton*>();
      noneSelected = !dialog.SelectedItem().has_value();
      for (QRadioButton* item : items) offered << item->text();
      QTest::mouseClick(items.at(1), Qt::LeftButton);
      QTest::mouseClick(dialog.Form().OkBtn, Qt::LeftButton);
    };

    Demo::Press(ui.DiagMacQueryBtn);

    QCOMPARE(offered, QStringList({"02:A7:3C:00:00:01", "02:A7:3C:00:00:02"}));
    QVERIFY(noneSelected);
    QCOMPARE(shownTimes, 1);
    QVERIFY(watcher.boxes.empty());
    QCOMPARE(Demo::Texts({ui.Lmac1, ui.Lmac2, ui.Lmac3, ui.Lmac4, ui.Lmac5, ui.Lmac6}),
             QStringList({"02", "A7", "3C", "00", "00", "00"}));
    QCOMPARE(Demo::Texts({ui.Rmac1, ui.Rmac2, ui.Rmac3, ui.Rmac4, ui.Rmac5, ui.Rmac6}),
             QStringList({"02", "A7", "3C", "00", "00", "02"}));

    Demo::Press(ui.DiagBtn);

    QVERIFY2(watcher.boxes.empty(), qPrintable(watcher.BoxTexts().join(QLatin1Char('|'))));
    // The simulated link A -> B2: SNR 21.7 dB, PER 0.0123, rate 8MBd/6bpb/ Mask1.
    QCOMPARE(Demo::Texts({ui.SNREdit, ui.PEREdit, ui.PEEdit}), QStringList({"21.70", "0.012", "8MBd/6bpb/Mask1"}));
    QCOMPARE(ui.DiagLogMemo->toPlainText().split(QLatin1Char('\n')),
             QStringList({"connect to A target(local):", "ok", "change directory to kernel:", "ok",
                          "run the cert.exe:", "ok", "leave kernel directory:", "ok", "check Kernel\\snr.tmp:", "ok",
                          "get SNR ,PER and PE:", "ok"}));
    QVERIFY(ui.UpgradeLogMemo->toPlainText().isEmpty());
  }

  void upgradeQueryFillsTheTargetMac() {
    Demo demo;
    auto& ui = demo.form.Form();
    for (QLineEdit* field : {ui.Amac1, ui.Amac2, ui.Amac3, ui.Amac4, ui.Amac5, ui.Amac6}) field->setText("11");
    ModalWatcher watcher;

    Demo::Press(ui.UpgradeMacQueryBtn);

    QVERIFY(watcher.boxes.empty());
    QCOMPARE(Demo::Texts({ui.Amac1, ui.Amac2, ui.Amac3, ui.Amac4, ui.Amac5, ui.Amac6}),
             QStringList({"02", "A7", "3C", "00", "00", "00"}));
    QCOMPARE(ui.UpgradeLogMemo->toPlainText(), QStringLiteral("query target's MAC address :\n02:A7:3C:00:00:00\nOk."));
  }

  void peSettingWithInterpreterCharactersIsRefused() {
    Demo demo;
    auto& ui = demo.form.Form();
    ui.DiagPEEdit->setText(QStringLiteral("255&echo>x"));
    ModalWatcher watcher;

    Demo::Press(ui.DiagBtn);

    QCOMPARE(watcher.boxes.size(), std::size_t{1});
    QVERIFY(watcher.boxes[0].text.startsWith(QStringLiteral("The PE setting \"255&echo>x\"")));
    QVERIFY(ui.DiagLogMemo->toPlainText().isEmpty());
    QCOMPARE(Demo::Texts({ui.SNREdit, ui.PEREdit, ui.PEEdit}), QStringList({"", "", ""}));
    QVERIFY(!std::filesystem::exists(demo.Kernel() / "snr.tmp"));

    // A plain word passes the check and reaches the tool, which refuses it: no result.
    ui.DiagPEEdit->setText(QStringLiteral("Auto"));
    Demo::Press(ui.DiagBtn);
    QCOMPARE(watcher.BoxTexts().mid(1), QStringList({"Err: Diagnose fail."}));
    QVERIFY(ui.DiagLogMemo->toPlainText().endsWith(QStringLiteral("Err: can't open Kernel\\snr.tmp")));
    QCOMPARE(Demo::Texts({ui.SNREdit, ui.PEREdit, ui.PEEdit}), QStringList({"0", "0", "0"}));
  }
};

QTEST_MAIN(DiagnosticWindowTest)
#include "DiagnosticWindowTest.moc"
