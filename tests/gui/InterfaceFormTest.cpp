// The main window's interface lists, status panels, DHCP notices and command buttons,
// on a fake network port.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/MainForm.h"
#include "support/FakeNetworkPort.h"
#include "ui_MainForm.h"

using quillex::TMainForm;
using quillex::test::FakeNetworkPort;

namespace {

// The tests set up a FakeNetworkPort, build the window on it and compare the status panels, DHCP
// notices and command buttons with the adapter state the port reports. The form lists the devices
// and looks up the selected one while it is constructed, so devices are added before that. Later
// changes in the port reach the window through a tick or a new selection in a list. The form works
// on the test's own port object, which is declared first so that it outlives the form.
const QColor Aqua(0, 255, 255);
const QColor Red(255, 0, 0);

QColor PanelColour(const QLabel* panel) { return panel->palette().color(QPalette::Window); }

// Every message box the window opens is answered and its text kept.
class BoxCloser {
 public:
  // A message box blocks its caller in a nested event loop, where this timer still fires. The
  // closer must therefore exist before the call that opens the box, or the test would hang there.
  BoxCloser() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts.push_back(box->text());
        box->accept();
      }
    });
    timer_.start();
  }
  QStringList texts;

 private:
  // Declared after texts and so destroyed before it: the lambda that fills the list cannot run
  // once the list is gone.
  QTimer timer_;
};

// Emits the timer's signal by name, since its private argument keeps other code from emitting it
// directly. Handlers connected directly have finished when this returns, so callers check the
// result without waiting.
void Tick(TMainForm& form) { QVERIFY(QMetaObject::invokeMethod(form.StatusTimer(), "timeout")); }

// True when all three buttons are enabled. A mixed state gives false too, so false means at least
// one is off.
bool UpgradeButtonsEnabled(TMainForm& form) {
  auto& ui = form.Form();
  const bool on = ui.DownloadBtn->isEnabled();
  return on == ui.VersionBtn->isEnabled() && on == ui.UpgradeMacQueryBtn->isEnabled() ? on : false;
}

bool DiagButtonsEnabled(TMainForm& form) {
  auto& ui = form.Form();
  return ui.DiagBtn->isEnabled() && ui.DiagMacQueryBtn->isEnabled();
}

}  // namespace

class InterfaceFormTest : public QObject {
  Q_OBJECT

 private slots:
  void startUpWithoutDevices() {
    FakeNetworkPort port;
    BoxCloser boxes;
    TMainForm form(port);
    auto& ui = form.Form();

    for (QComboBox* combo : {ui.IFSelectUpgrade, ui.IFSelectDiag}) {
      QCOMPARE(combo->count(), 0);
      QCOMPARE(combo->currentIndex(), -1);
    }
    for (QPushButton* button : {ui.DownloadBtn, ui.VersionBtn, ui.UpgradeMacQueryBtn, ui.DiagBtn, ui.DiagMacQueryBtn}) {
      QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    }
    QCOMPARE(ui.IFStatusUpgrade->text(), QString());
    // isHidden reads the widget's own flag. The form is not shown in these tests, so isVisible
    // would be false for every control.
    QVERIFY(ui.UpgradeStatusMemo->isHidden());
    QVERIFY(ui.MemoDiag->isHidden());
    QVERIFY(boxes.texts.isEmpty());
    // With nothing selected there is no device to ask about, so start-up makes no look-up.
    QVERIFY(port.lookedUp.empty());
    QVERIFY(form.StatusTimer()->isActive());
  }

  void startUpWithTwoDevices() {
    FakeNetworkPort port;
    port.AddDevice("ethA", "Adapter A", "192.168.1.10");
    port.AddDevice("ethB", "Adapter B");
    port.SetAdapter("ethA", true, "192.168.0.10");
    port.SetAdapter("ethB", false, "0.0.0.0");
    TMainForm form(port);
    auto& ui = form.Form();

    for (QComboBox* combo : {ui.IFSelectUpgrade, ui.IFSelectDiag}) {
      QCOMPARE(combo->count(), 2);
      QCOMPARE(combo->itemText(0), QStringLiteral("1: Adapter A"));
      QCOMPARE(combo->itemText(1), QStringLiteral("2: Adapter B"));
      QCOMPARE(combo->currentIndex(), 0);
    }
    QCOMPARE(port.listings, 2);  // each list enumerates anew
    const auto& rows = form.Context().Interfaces;
    QCOMPARE(rows[0].DeviceName, std::string("ethA"));
    QCOMPARE(rows[1].DeviceName, std::string("ethB"));
    QCOMPARE(rows[0].IpText, std::string("192.168.0.10"));  // replaced by the first look-up
    // One look-up per tab: selecting the first item raised no change notification.
    QCOMPARE(port.lookedUp, (std::vector<std::string>{"ethA", "ethA"}));

    for (QLabel* panel : {ui.IFStatusUpgrade, ui.IFStatusDiag}) {
      QCOMPARE(panel->text(), QStringLiteral(" <dynamic IP>: 192.168.0.10"));
      QCOMPARE(PanelColour(panel), Aqua);
    }
    QVERIFY(UpgradeButtonsEnabled(form));
    QVERIFY(DiagButtonsEnabled(form));
    QVERIFY(ui.UpgradeStatusMemo->isHidden());
    QVERIFY(ui.MemoDiag->isHidden());
  }

  void ticksFollowTheLease() {
    FakeNetworkPort port;
    port.AddDevice("ethA", "Adapter A");
    port.SetAdapter("ethA", true, "0.0.0.0");
    TMainForm form(port);
    auto& ui = form.Form();

    QCOMPARE(ui.IFStatusUpgrade->text(), QStringLiteral(" <dynamic IP>:   ----  Not Ready"));
    QCOMPARE(PanelColour(ui.IFStatusUpgrade), Red);
    QVERIFY(!UpgradeButtonsEnabled(form));
    QVERIFY(!DiagButtonsEnabled(form));
    QVERIFY(!ui.UpgradeStatusMemo->isHidden());
    QVERIFY(!ui.MemoDiag->isHidden());

    // Changing the port alone does not touch the window; the single tick that follows updates both
    // tabs.
    port.SetAdapter("ethA", true, "192.168.0.10");
    Tick(form);
    QCOMPARE(ui.IFStatusDiag->text(), QStringLiteral(" <dynamic IP>: 192.168.0.10"));
    QCOMPARE(PanelColour(ui.IFStatusDiag), Aqua);
    QVERIFY(UpgradeButtonsEnabled(form));
    QVERIFY(DiagButtonsEnabled(form));
    QVERIFY(ui.UpgradeStatusMemo->isHidden());
    QVERIFY(ui.MemoDiag->isHidden());
  }

  void pickingAnItemUpdatesOnlyItsTab() {
    FakeNetworkPort port;
    port.AddDevice("ethA", "Adapter A");
    port.AddDevice("ethB", "Adapter B");
    port.SetAdapter("ethA", false, "10.0.0.1");
    port.SetAdapter("ethB", false, "0.0.0.0");
    TMainForm form(port);
    auto& ui = form.Form();

    // The selection change runs the handler at once, so no tick is needed before the checks.
    ui.IFSelectUpgrade->setCurrentIndex(1);
    QCOMPARE(ui.IFStatusUpgrade->text(), QStringLiteral(" <fixed IP>:   ----  Not Ready"));
    QCOMPARE(PanelColour(ui.IFStatusUpgrade), Red);
    QVERIFY(!UpgradeButtonsEnabled(form));
    QVERIFY(ui.UpgradeStatusMemo->isHidden());  // a fixed configuration waits for nobody
    QCOMPARE(ui.IFStatusDiag->text(), QStringLiteral(" <fixed IP>: 10.0.0.1"));
    QVERIFY(DiagButtonsEnabled(form));

    // Readiness is kept per tab: Diagnose moves to the unready ethB and goes off, while Upgrade
    // returns to ethA and comes back on.
    ui.IFSelectDiag->setCurrentIndex(1);
    QVERIFY(!DiagButtonsEnabled(form));
    ui.IFSelectUpgrade->setCurrentIndex(0);
    QVERIFY(UpgradeButtonsEnabled(form));
  }

  void ticksDuringACommandKeepItsButtonsOff() {
    FakeNetworkPort port;
    port.AddDevice("ethA", "Adapter A");
    port.SetAdapter("ethA", true, "192.168.0.10");
    TMainForm form(port);

    // Starts as true so that the test fails if the command body never runs.
    bool enabledDuringCommand = true;
    form.RunCommand([&] {
      Tick(form);
      enabledDuringCommand = UpgradeButtonsEnabled(form) || DiagButtonsEnabled(form);
      QCOMPARE(form.Form().IFStatusUpgrade->text(), QStringLiteral(" <dynamic IP>: 192.168.0.10"));
    });
    QVERIFY(!enabledDuringCommand);
    // The buttons are back as soon as the command ends, without another tick.
    QVERIFY(UpgradeButtonsEnabled(form));
    QVERIFY(DiagButtonsEnabled(form));
  }

  void listFailureShowsOneBoxPerList() {
    FakeNetworkPort port;
    port.FailListing();
    BoxCloser boxes;
    TMainForm form(port);

    const QString text = QStringLiteral("pcap_findalldevs error: Can't get the NIC information");
    // Each list enumerates the devices itself, so one failing port gives two boxes.
    QCOMPARE(boxes.texts, (QStringList{text, text}));
    QCOMPARE(form.Form().IFSelectUpgrade->count(), 0);
    QCOMPARE(form.Form().IFSelectDiag->count(), 0);
  }

  void lastingTableFailureShowsOneBox() {
    FakeNetworkPort port;
    port.AddDevice("ethA", "Adapter A");
    port.tableFails = true;
    BoxCloser boxes;
    TMainForm form(port);
    for (int tick = 0; tick < 3; ++tick) Tick(form);

    QCOMPARE(boxes.texts, QStringList{QStringLiteral("Call to WINAPI GetAdaptersInfo failed.\n")});
    QVERIFY(!UpgradeButtonsEnabled(form));
    QVERIFY(!DiagButtonsEnabled(form));
    // Two look-ups at start-up, one per tab, and two for each of the three ticks: 2 + 3 * 2 = 8.
    // The window goes on asking although the failure was shown once.
    QCOMPARE(port.lookedUp.size(), std::size_t{8});
  }
};

QTEST_MAIN(InterfaceFormTest)
#include "InterfaceFormTest.moc"
