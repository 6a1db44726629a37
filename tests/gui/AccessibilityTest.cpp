// What a screen reader learns of the window, through Qt's accessibility layer: a name for
// every control that takes the focus, told apart within each tab; the status panels'
// state in words; the tool progress a reader is shown; and the status bar's own controls
// reached by Tab and by their keys. (The same window through a real AT-SPI client is
// tests/a11y.)
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

#include "app/Accessibility.h"
#include "app/MainForm.h"
#include "app/ToolStatus.h"
#include "gui/ModalWatcher.h"
#include "support/FakeNetworkPort.h"
#include "ui_MainForm.h"

using quillex::PanelColour;
using quillex::PanelText;
using quillex::TMainForm;
using quillex::test::FakeNetworkPort;

namespace {

// The name a reader gives a control: its own or, for a box that reads as its chosen
// item, its label's.
QString ReaderName(QWidget* widget) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  if (iface == nullptr) return {};
  QString name = iface->text(QAccessible::Name);
  if (name.isEmpty()) {
    for (const auto& [label, relation] : iface->relations(QAccessible::Label)) {
      if (label != nullptr) name = label->text(QAccessible::Name);
      if (!name.isEmpty()) break;
    }
  }
  return name;
}

// The controls under `root` that take the focus, ours and not Qt's own parts.
QList<QWidget*> FocusTakers(QWidget* root) {
  QList<QWidget*> found;
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    if (widget->focusPolicy() != Qt::NoFocus && !widget->objectName().isEmpty() &&
        !widget->objectName().startsWith(QLatin1String("qt_"))) {
      found << widget;
    }
  }
  return found;
}

struct ReadyPc {
  ReadyPc() {
    network.AddDevice("sim0", "Simulated HPNA adapter", "192.0.2.2");
    network.SetAdapter("sim0", false, "192.0.2.2");
  }
  FakeNetworkPort network;
};

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void everyFocusableControlIsNamedOncePerTab() {
    TMainForm form;  // no interfaces: the boxes are empty and read by their labels
    auto& ui = form.Form();
    for (QWidget* area : {static_cast<QWidget*>(ui.UpgradeSheet), static_cast<QWidget*>(ui.Diagnostic),
                          static_cast<QWidget*>(form.statusBar())}) {
      QStringList names;
      const QList<QWidget*> controls = FocusTakers(area);
      QVERIFY(!controls.isEmpty());
      for (QWidget* control : controls) {
        const QString name = ReaderName(control);
        QVERIFY2(!name.isEmpty(), qPrintable(control->objectName() + QStringLiteral(" has no name")));
        QVERIFY2(!names.contains(name), qPrintable(name + QStringLiteral(" twice, on ") + control->objectName()));
        names << name;
      }
    }
    // Which byte each field and button is about, as the reader says it.
    const std::pair<QWidget*, const char*> spoken[] = {
        {ui.Amac1, "Target MAC, byte 1 of 6"},          {ui.Amac6, "Target MAC, byte 6 of 6"},
        {ui.Amac4Inc, "Increase MAC byte 4"},           {ui.Amac6Dec, "Decrease MAC byte 6"},
        {ui.Lmac3, "Target A MAC, byte 3 of 6"},        {ui.Rmac5Inc, "Increase target B MAC byte 5"},
        {ui.UpgradeMacQueryBtn, "Query the target's MAC address"}, {ui.IFSelectUpgrade, "Interface"},
    };
    for (const auto& [control, name] : spoken) QCOMPARE(ReaderName(control), QString::fromUtf8(name));
    // Names only: what the screen shows stays as it was.
    QCOMPARE(ui.UpgradeMacQueryBtn->text(), QStringLiteral("query"));
    QCOMPARE(form.findChild<QPushButton*>(QStringLiteral("StopToolBtn"))->text(), QStringLiteral("Stop Tool"));
  }

  // The Answer control and the Fleet view are made by other parts of the program, maybe
  // only when needed: they are named when they first show.
  void controlsMadeLaterAreNamedWhenShown() {
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* answer = new QPushButton(QStringLiteral("Answer\u2026"), form.statusBar());
    answer->setObjectName(QStringLiteral("AnswerToolBtn"));
    form.statusBar()->addPermanentWidget(answer);
    answer->show();
    QCOMPARE(ReaderName(answer), QStringLiteral("Answer the running tool"));
    QCOMPARE(answer->shortcut(), QKeySequence(Qt::ALT | Qt::Key_A));
    QCOMPARE(answer->text(), QStringLiteral("Answer\u2026"));

    QWidget fleet(&form, Qt::Window);
    fleet.setObjectName(QStringLiteral("FleetView"));
    fleet.show();
    QCOMPARE(ReaderName(&fleet), QStringLiteral("Fleet view"));
    QVERIFY(!fleet.accessibleDescription().isEmpty());
  }

  void statusPanelWords_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("aqua");
    QTest::addColumn<QString>("words");
    QTest::newRow("fixed, ready") << " <fixed IP>: 192.0.2.2" << true << "fixed IP 192.0.2.2, ready";
    QTest::newRow("dynamic, ready") << " <dynamic IP>: 10.1.2.3" << true << "dynamic IP 10.1.2.3, ready";
    QTest::newRow("dynamic, no address")
        << " <dynamic IP>:   ----  Not Ready" << false << "dynamic IP, not ready: waiting for a DHCP address";
    QTest::newRow("fixed, no address") << " <fixed IP>:   ----  Not Ready" << false << "fixed IP, not ready: no address";
  }

  void statusPanelWords() {
    QFETCH(QString, caption);
    QFETCH(bool, aqua);
    QFETCH(QString, words);
    QCOMPARE(quillex::StatusPanelWords(PanelText{caption.toStdString(), aqua ? PanelColour::Aqua : PanelColour::Red}),
             words);
  }

  void statusPanelFollowsTheInterface() {
    FakeNetworkPort network;
    network.AddDevice("eth9", "Wired", "");
    network.SetAdapter("eth9", true, "0.0.0.0");
    TMainForm form(network);
    auto* panel = form.Form().IFStatusUpgrade;
    QCOMPARE(QAccessible::queryAccessibleInterface(panel)->text(QAccessible::Name), QStringLiteral("Interface status"));
    QCOMPARE(panel->accessibleDescription(), QStringLiteral("dynamic IP, not ready: waiting for a DHCP address"));
    // DHCP hands out an address: the next tick says so, in words as in colour.
    network.SetAdapter("eth9", true, "198.18.0.7");
    QVERIFY(QMetaObject::invokeMethod(form.StatusTimer(), "timeout"));
    QCOMPARE(panel->accessibleDescription(), QStringLiteral("dynamic IP 198.18.0.7, ready"));
    QCOMPARE(form.Form().IFStatusDiag->accessibleDescription(), QStringLiteral("dynamic IP 198.18.0.7, ready"));
  }

  void progressIsShownToReadersAtMostEveryFewSeconds() {
    quillex::InstallAccessibleFactory();
    quillex::ToolStatus status;
    auto* bar = status.findChild<QProgressBar*>(QStringLiteral("ToolProgress"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(bar);
    QVERIFY(iface != nullptr && iface->valueInterface() != nullptr);
    QCOMPARE(iface->role(), QAccessible::ProgressBar);
    QAccessibleValueInterface* value = iface->valueInterface();

    status.ToolStarted();
    status.ShowLine(QStringLiteral("Erasing"));
    status.Pulse();  // the busy indicator moves the bar; a reader hears no value from it
    QCOMPARE(value->maximumValue().toInt(), 0);
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("busy"));

    status.ShowLine(QStringLiteral("Programming 10%"));
    QCOMPARE(value->currentValue().toInt(), 10);  // the first percentage at once
    QCOMPARE(value->maximumValue().toInt(), 100);
    status.ShowLine(QStringLiteral("Programming 20%"));
    QCOMPARE(value->currentValue().toInt(), 10);  // the next one only a few seconds later
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("10%"));
    status.ShowLine(QStringLiteral("Programming 100%"));
    QCOMPARE(value->currentValue().toInt(), 100);  // the end at once

    status.ToolStarted();  // a new run starts again from its first percentage
    status.ShowLine(QStringLiteral("Programming 5%"));
    QCOMPARE(value->currentValue().toInt(), 5);
  }

  void statusBarControlsAreReachedByTabAndByTheirKeys() {
    ReadyPc pc;
    TMainForm form(pc.network);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto& ui = form.Form();
    auto* outputButton = form.findChild<QPushButton*>(QStringLiteral("ToolOutputBtn"));

    // Tab goes on from the Upgrade tab's last control to the status area: its top row
    // (here the not-ready notice, as this folder has no Kernel), then the tool's controls.
    ui.UpgradeMacQueryBtn->setFocus();
    QTest::keyClick(ui.UpgradeMacQueryBtn, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.findChild<QWidget*>(QStringLiteral("KernelNotice")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), outputButton);
    QTest::keyClick(outputButton, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.findChild<QWidget*>(QStringLiteral("ViewsBtn")));
    // Ctrl+Tab goes to the other tab, as the README says.
    ui.DownloadBtn->setFocus();
    QTest::keyClick(ui.DownloadBtn, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(ui.PageControl1->currentWidget(), ui.Diagnostic);
    // Tab leaves a log pane rather than typing a tab character into it.
    ui.DiagLogMemo->setFocus();
    QTest::keyClick(ui.DiagLogMemo, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != ui.DiagLogMemo);
    QCOMPARE(ui.DiagLogMemo->toPlainText(), QString());

    // Alt+S asks to stop the running tool, as Stop Tool does.
    quillex::test::ModalWatcher watcher;
    form.Context().ui.ToolStarted("program_flash.bat");
    QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier);
    // A key clicks the button as a press would show it: the click comes a moment later.
    QTRY_COMPARE_WITH_TIMEOUT(watcher.boxes.size(), std::size_t{1}, 10000);
    QVERIFY2(watcher.boxes[0].text.contains(QStringLiteral("program_flash.bat")), qPrintable(watcher.boxes[0].text));
    form.Context().ui.ToolFinished();
    // Alt+O opens the tool output view.
    form.activateWindow();  // back from the box
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_O, Qt::AltModifier);
    QDialog* view = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((view = form.findChild<QDialog*>(QStringLiteral("ToolOutputView"))) != nullptr &&
                                 view->isVisible(),
                             10000);
    QCOMPARE(ReaderName(view->findChild<QWidget*>(QStringLiteral("ToolRunList"))), QStringLiteral("Tool runs"));
    view->close();
  }
};

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
