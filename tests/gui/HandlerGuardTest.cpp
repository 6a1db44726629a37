// Every handler of the main window runs behind the one guard: whatever escapes a tick, an
// interface change, a + or - button, a key filter or a command is shown by the exception
// display, and the window goes on.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "gui/ModalWatcher.h"
#include "support/FakeNetworkPort.h"
#include "ui_MainForm.h"

using quillex::TMainForm;
using quillex::test::FakeNetworkPort;
using quillex::test::ModalWatcher;

namespace {

// Key rows press one key without modifiers: every key press, a modifier's too, is a run
// of the key handler.
// A PC with two ready interfaces, so both tabs' commands are enabled and either list
// can change its selection.
struct TwoInterfaces {
  TwoInterfaces() {
    network.AddDevice("eth0", "First adapter", "192.0.2.2");
    network.AddDevice("eth1", "Second adapter", "198.51.100.2");
    network.SetAdapter("eth0", false, "192.0.2.2");
    network.SetAdapter("eth1", false, "198.51.100.2");
  }
  FakeNetworkPort network;
};

void Click(TMainForm& form, const char* button) {
  auto* found = form.findChild<QPushButton*>(QString::fromLatin1(button));
  QVERIFY2(found != nullptr, button);
  QVERIFY2(found->isEnabled(), button);
  QTest::mouseClick(found, Qt::LeftButton);
}

struct HandlerRow {
  std::string handler;                      // the name the guard runs it under
  std::function<void(TMainForm&)> trigger;  // what the user (or the clock) does
};

std::vector<HandlerRow> EveryHandler() {
  std::vector<HandlerRow> rows = {
      {"Timer1Timer", [](TMainForm& form) { form.StatusTimer()->setInterval(5); }},
      {"IFSelectUpgradeChange", [](TMainForm& form) { form.Form().IFSelectUpgrade->setCurrentIndex(1); }},
      {"IFSelectDiagChange", [](TMainForm& form) { form.Form().IFSelectDiag->setCurrentIndex(1); }},
      {"UpgradeLogMemoKeyDown", [](TMainForm& form) { QTest::keyClick(form.Form().UpgradeLogMemo, Qt::Key_A); }},
      {"UpgradeLogMemoKeyDown", [](TMainForm& form) { QTest::keyClick(form.Form().DiagLogMemo, Qt::Key_B); }},
      {"PEEditKeyDown", [](TMainForm& form) { QTest::keyClick(form.Form().PEEdit, Qt::Key_C); }},
      {"VersionBtnClick", [](TMainForm& form) { Click(form, "VersionBtn"); }},
      {"DownloadBtnClick", [](TMainForm& form) { Click(form, "DownloadBtn"); }},
      {"UpgradeMacQueryBtnClick", [](TMainForm& form) { Click(form, "UpgradeMacQueryBtn"); }},
      {"DiagBtnClick", [](TMainForm& form) { Click(form, "DiagBtn"); }},
      {"DiagMacQueryBtnClick", [](TMainForm& form) { Click(form, "DiagMacQueryBtn"); }},
      // Inside a command, where the command's own state must be put back.
      {"command", [](TMainForm& form) { Click(form, "DiagBtn"); }},
      {"ExitBtnClick", [](TMainForm& form) { Click(form, "ExitBtn"); }},
      {"ExitBtnClick", [](TMainForm& form) { Click(form, "Button14"); }},
  };
  for (const char* group : {"Amac", "Lmac", "Rmac"}) {
    for (const char* step : {"4Inc", "5Inc", "6Inc", "4Dec", "5Dec", "6Dec"}) {
      const std::string button = std::string(group) + step;
      rows.push_back({button + "Click", [button](TMainForm& form) { Click(form, button.c_str()); }});
    }
  }
  return rows;
}

}  // namespace

class HandlerGuardTest : public QObject {
  Q_OBJECT

 private slots:
  void everyHandlerShowsWhatEscapesItAndTheWindowGoesOn() {
    const std::vector<HandlerRow> rows = EveryHandler();
    QCOMPARE(rows.size(), std::size_t{14 + 18});
    for (const HandlerRow& row : rows) {
      const QByteArray name = QByteArray::fromStdString(row.handler);
      TwoInterfaces pc;
      TMainForm form(pc.network);
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      form.Guard().onEnter = [&row](std::string_view entered) {
        if (entered == row.handler) throw std::runtime_error("Injected fault in " + row.handler);
      };
      ModalWatcher watcher;

      row.trigger(form);
      QTRY_VERIFY2(!watcher.boxes.empty(), name.constData());
      QTest::qWait(50);  // a repeating handler gets the chance to show a second box

      const QStringList expected{QStringLiteral("Injected fault in %1.").arg(QString::fromLatin1(name))};
      QVERIFY2(watcher.BoxTexts() == expected,
               qPrintable(QString::fromLatin1(name) + QStringLiteral(" showed: ") + watcher.BoxTexts().join(u'|')));
      QCOMPARE(watcher.boxes[0].caption, QStringLiteral("Quillex Firmware Upgrade Utility"));
      QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
      QVERIFY2(!form.CommandRunning(), name.constData());
      // The window still works (Exit, cut short at its start, did not close it): its buttons follow readiness and + steps its field.
      form.Guard().onEnter = nullptr;
      QVERIFY2(form.Form().VersionBtn->isEnabled() && form.Form().DiagBtn->isEnabled(), name.constData());
      form.Form().Amac4->setText(QStringLiteral("10"));
      QTest::mouseClick(form.Form().Amac4Inc, Qt::LeftButton);
      QCOMPARE(form.Form().Amac4->text(), QStringLiteral("11"));
      QCOMPARE(watcher.boxes.size(), std::size_t{1});
    }
  }

  void aLastingFaultOfTheTickIsShownOnceUntilATickGoesThrough() {
    TwoInterfaces pc;
    TMainForm form(pc.network);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ModalWatcher watcher;
    form.StatusTimer()->setInterval(5);

    pc.network.lookUpThrows = "adapter table changed under us";
    QTRY_COMPARE(watcher.boxes.size(), std::size_t{1});
    const auto looked = pc.network.lookedUp.size();
    QTRY_VERIFY(pc.network.lookedUp.size() > looked + 10);  // ticking on, quietly
    QCOMPARE(watcher.BoxTexts(), QStringList{QStringLiteral("adapter table changed under us.")});

    // Once a tick goes through, the next fault is news again.
    pc.network.lookUpThrows.clear();
    pc.network.SetAdapter("eth0", false, "0.0.0.0");
    QTRY_COMPARE(form.Form().IFStatusUpgrade->text(), QStringLiteral(" <fixed IP>:   ----  Not Ready"));
    QVERIFY(!form.Form().VersionBtn->isEnabled());
    pc.network.lookUpThrows = "second fault";
    QTRY_COMPARE(watcher.boxes.size(), std::size_t{2});
    QCOMPARE(watcher.boxes[1].text, QStringLiteral("second fault."));
    QVERIFY(form.StatusTimer()->isActive());
  }

  void aFaultOfAnInterfaceChangeIsShownEachTime() {
    TwoInterfaces pc;
    TMainForm form(pc.network);
    form.show();
    ModalWatcher watcher;
    pc.network.lookUpThrows = "no such adapter";

    form.Form().IFSelectUpgrade->setCurrentIndex(1);
    form.Form().IFSelectUpgrade->setCurrentIndex(0);

    QCOMPARE(watcher.BoxTexts(), (QStringList{QStringLiteral("no such adapter."), QStringLiteral("no such adapter.")}));
    QCOMPARE(form.Form().IFSelectUpgrade->currentIndex(), 0);
  }
};

QTEST_MAIN(HandlerGuardTest)
#include "HandlerGuardTest.moc"
