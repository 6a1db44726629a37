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
#include "support/FakeNetworkPort.h"
#include "support/TestSupport.h"
#include "ui_MainForm.h"

using quillex::TMainForm;
using quillex::test::FakeNetworkPort;
using quillex::test::ModalWatcher;
using quillex::test::TempDir;
using quillex::test::WriteFile;
using quillex::test::WriteScript;

namespace {

// The window started in `dir` as the program is (its folder is the current directory at
// start-up; ours is put back at once), on a PC with one interface that has an address.
struct Window {
  explicit Window(const std::filesystem::path& dir) : ours(Enter(dir, network)), form(network) {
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
  static QStringList Fields(std::initializer_list<QLineEdit*> fields) {
    QStringList texts;
    for (QLineEdit* field : fields) texts << field->text();
    return texts;
  }

  FakeNetworkPort network;
  std::filesystem::path ours;
  TMainForm form;
};

}  // namespace

class DiagTabTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { QLocale::setDefault(QLocale::c()); }

  void diagnoseClearsThenShowsTheResultWithTheLocalesSeparator() {
    TempDir dir;
    WriteScript(dir.path() / "Kernel" / "read.exe", "#!/bin/bash\nexit 0\n");
    WriteScript(dir.path() / "Kernel" / "per_test.bat",
                "#!/bin/bash\ntouch running\nsleep 0.3\n"
                "echo '12:03 pkts 10000 per 0.5 snr 35.2 db, rate: 16MBd/8bpb/ Mask2' > snr.tmp\nrm running\n");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Window window(dir.path());
    auto& ui = window.form.Form();
    ui.SNREdit->setText(QStringLiteral("99"));
    // What the field shows while the line test runs.
    QString duringTest;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, &window.form, [&] {
      if (std::filesystem::exists(dir.path() / "Kernel" / "running")) duringTest = ui.SNREdit->text();
    });
    probe.start(10);
    ModalWatcher watcher;

    Window::Press(ui.DiagBtn);

    QCOMPARE(duringTest, QStringLiteral("0"));
    QCOMPARE(window.Fields({ui.SNREdit, ui.PEREdit, ui.PEEdit}), QStringList({"35,20", "0,5", "16MBd/8bpb/Mask2"}));
    QCOMPARE(ui.PEEdit->cursorPosition(), 0);
    QCOMPARE(ui.DiagLogMemo->toPlainText(),
             QStringLiteral("connect to A target(local):\nok\nchange directory to kernel:\nok\nrun the cert.exe:\nok\n"
                            "leave kernel directory:\nok\ncheck Kernel\\snr.tmp:\nok\nget SNR ,PER and PE:\nok"));
    QVERIFY(ui.UpgradeLogMemo->toPlainText().isEmpty());
    QVERIFY(watcher.boxes.empty());
  }

  void refusedPeSettingKeepsEverything() {
    TempDir dir;
    WriteScript(dir.path() / "Kernel" / "read.exe", "#!/bin/bash\ntouch read.ran\nexit 0\n");
    Window window(dir.path());
    auto& ui = window.form.Form();
    ui.SNREdit->setText(QStringLiteral("35.20"));
    ui.PEREdit->setText(QStringLiteral("0.5"));
    ui.PEEdit->setText(QStringLiteral("ABCD"));
    ui.DiagPEEdit->setText(QStringLiteral("255 & del *"));
    ModalWatcher watcher;

    Window::Press(ui.DiagBtn);

    QCOMPARE(watcher.boxes.size(), std::size_t{1});
    QCOMPARE(watcher.boxes[0].caption, QStringLiteral("Error"));
    QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
    QVERIFY2(watcher.boxes[0].text.contains(QStringLiteral("\"255 & del *\"")), qPrintable(watcher.boxes[0].text));
    QCOMPARE(window.Fields({ui.SNREdit, ui.PEREdit, ui.PEEdit}), QStringList({"35.20", "0.5", "ABCD"}));
    QCOMPARE(ui.DiagPEEdit->text(), QStringLiteral("255 & del *"));
    QVERIFY(ui.DiagLogMemo->toPlainText().isEmpty());
    QVERIFY(!std::filesystem::exists(dir.path() / "read.ran"));
  }

  void failedUpgradeQueryRewritesTheFieldsInUpperCase() {
    TempDir dir;
    WriteScript(dir.path() / "Kernel" / "query_address.bat", "#!/bin/bash\necho 02-A7-3C-0A-0B-0C > query_address.tmp\n");
    Window window(dir.path());
    auto& ui = window.form.Form();
    ui.Amac4->setText(QStringLiteral("0a"));
    ui.Amac6->setText(QStringLiteral("ff"));
    ModalWatcher watcher;

    Window::Press(ui.UpgradeMacQueryBtn);

    QCOMPARE(watcher.BoxTexts(), QStringList({"Can't query MAC address."}));
    QCOMPARE(window.Fields({ui.Amac1, ui.Amac2, ui.Amac3, ui.Amac4, ui.Amac5, ui.Amac6}),
             QStringList({"02", "A7", "3C", "0A", "00", "FF"}));
    QCOMPARE(ui.UpgradeLogMemo->toPlainText(),
             QStringLiteral("query target's MAC address :\nErr: Can't query target's MAC address."));
  }

  void diagnosticQueryWritesBothRows() {
    TempDir dir;
    WriteScript(dir.path() / "Kernel" / "query_address.bat", "#!/bin/bash\necho 2:a7:3c:0:0:1 > query_address.tmp\n");
    WriteScript(dir.path() / "Kernel" / "get_stations.bat",
                "#!/bin/bash\nprintf '02:A7:3C:00:00:01\\n02:A7:3C:00:00:1b\\n' > get_stations.tmp\n");
    Window window(dir.path());
    auto& ui = window.form.Form();
    ModalWatcher watcher;

    Window::Press(ui.DiagMacQueryBtn);

    QVERIFY(watcher.boxes.empty());
    QCOMPARE(window.Fields({ui.Lmac1, ui.Lmac2, ui.Lmac3, ui.Lmac4, ui.Lmac5, ui.Lmac6}),
             QStringList({"02", "A7", "3C", "00", "00", "01"}));
    QCOMPARE(window.Fields({ui.Rmac1, ui.Rmac2, ui.Rmac3, ui.Rmac4, ui.Rmac5, ui.Rmac6}),
             QStringList({"02", "A7", "3C", "00", "00", "1B"}));
    QVERIFY(ui.DiagLogMemo->toPlainText().isEmpty());

    // No remote station: the B row shows zeros after the box.
    WriteScript(dir.path() / "Kernel" / "get_stations.bat", "#!/bin/bash\necho 02:A7:3C:00:00:01 > get_stations.tmp\n");
    Window::Press(ui.DiagMacQueryBtn);
    QCOMPARE(watcher.BoxTexts(), QStringList({"Can't find B Target (Remote Target)"}));
    QCOMPARE(window.Fields({ui.Rmac1, ui.Rmac2, ui.Rmac3, ui.Rmac4, ui.Rmac5, ui.Rmac6}),
             QStringList({"00", "00", "00", "00", "00", "00"}));
  }
};

QTEST_MAIN(DiagTabTest)
#include "DiagTabTest.moc"
