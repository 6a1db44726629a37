// The main window as it loads: every control by name with its caption, hint, initial
// text and settings, what is hidden, and the focus order of both tabs.
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

#include "app/MainForm.h"

using quillex::TMainForm;

namespace {

// The tests construct the window and compare its controls, found by object name, with tables of
// expected values; no command is run and no key is sent. TextOf lets one table cover labels,
// buttons, edits, memos and group boxes by trying each type in turn, and gives an empty string for
// other widgets. Tests that depend on the window being on screen show it and wait for that first.
// Renaming a control in the form breaks the lookups here.
QString TextOf(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) return memo->toPlainText();
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
  return {};
}

}  // namespace

class MainFormLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row becomes a separate run with a window of its own, and is named after its control so
  // that a failure report points to it.
  void controlsCarryTheirCaptionsAndHints_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    // A row without a hint is still a check: the control's tooltip must then be empty.
    const auto row = [](const char* name, const char* text, const char* hint = "") {
      QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(text) << QString::fromLatin1(hint);
    };
    row("Label1", "Target's MAC ");
    row("UpgradeMacQueryBtn", "query", "Query target's MAC. Don't support v1.2d or earlier");
    row("Label3", "Upgrade Log");
    row("UpgradeLogMemo", "");
    row("Label2", "Interface ");
    row("Label4", "Interface Status : ");
    // The blanks before the line breaks belong to the text, since the comparison is exact. The
    // diagnostic tab's notice says "switch" where this one says "bridge", so the two cannot share
    // one constant.
    row("UpgradeStatusMemo",
        "This interface uses DHCP, and it needs \nabout 1 minute to get ready after you \n"
        "connect the HPNA bridge with PC.");
    row("DownloadBtn", "Download", "start to download");
    row("VersionBtn", "Get Version", "get target's current version");
    row("ExitBtn", "Exit");
    row("Label15", "Topology:");
    row("Label10", "Local PC --->A Target(Local)---------HPNA line-------->B Target(Remote)");
    row("Label7", "PC Interface ");
    row("Label5", "A Target (Local) MAC ");
    row("DiagMacQueryBtn", "query",
        "query the MACs of A target and B target.  Don't support v1.2d or earlier");
    row("Label8", "Interface Status : ");
    row("Label9", "B Target (Remote) MAC");
    row("MemoDiag",
        "This interface uses DHCP, and it needs \nabout 1 minute to get ready after you \n"
        "connect the HPNA switch with PC.");
    row("PEGroupBox", "Set Diagnostic PE");
    row("Label14", "PE :");
    row("DiagPEEdit", "255");
    row("DiagLogMemo", "", "Diagnostic Log");
    row("Label13", "Diagnostic Result :");
    row("Label11", "SNR");
    row("SNREdit", "", "Signal to Noise Ratio");
    row("Label12", "PER");
    row("PEREdit", "", "Packet Error Rate");
    row("PELab", "PE");
    row("PEEdit", "", "Tx Payload Encoding(Baud rate/Bits per Baud/Spectral Mask)");
    row("DiagBtn", "Diagnose", "start to diagnose");
    row("Button14", "Exit");
  }

  void controlsCarryTheirCaptionsAndHints() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    TMainForm form;
    // The search goes down through all descendants, so controls on both tabs are found whichever
    // page is current.
    auto* widget = form.findChild<QWidget*>(name);
    QVERIFY2(widget != nullptr, qPrintable(name));
    QCOMPARE(TextOf(widget), text);
    QCOMPARE(widget->toolTip(), hint);
  }

  void macFieldsStartWithTheDefaultTarget() {
    TMainForm form;
    // The same six bytes are expected in all three groups. Field names count from 1 and the array
    // from 0, hence i - 1 below.
    const char* const initial[] = {"02", "A7", "3C", "00", "00", "00"};
    for (const char* group : {"Amac", "Lmac", "Rmac"}) {
      for (int i = 1; i <= 6; ++i) {
        const QString name = QString::fromLatin1(group) + QString::number(i);
        auto* edit = form.findChild<QLineEdit*>(name);
        QVERIFY2(edit != nullptr, qPrintable(name));
        QCOMPARE(edit->text(), QString::fromLatin1(initial[i - 1]));
        // Two characters are just enough for one byte in hexadecimal.
        QCOMPARE(edit->maxLength(), 2);
      }
      // Step buttons are looked up for the last three bytes, with names such as Amac4Inc and
      // Amac4Dec.
      for (int i = 4; i <= 6; ++i) {
        for (const char* step : {"Inc", "Dec"}) {
          const QString name = QString::fromLatin1(group) + QString::number(i) + QString::fromLatin1(step);
          auto* button = form.findChild<QAbstractButton*>(name);
          QVERIFY2(button != nullptr, qPrintable(name));
          // The first letter of the suffix decides the caption: Inc expects "+" and Dec expects
          // "-".
          QCOMPARE(button->text(), QString::fromLatin1(step[0] == 'I' ? "+" : "-"));
        }
      }
    }
  }

  void resultFieldsAreReadOnly() {
    TMainForm form;
    for (const char* name : {"SNREdit", "PEREdit", "PEEdit"}) {
      auto* edit = form.findChild<QLineEdit*>(QString::fromLatin1(name));
      QVERIFY2(edit != nullptr && edit->isReadOnly(), name);
    }
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("SNREdit"))->maxLength(), 5);
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("PEREdit"))->maxLength(), 5);
    // Unlike the result fields, the log panes stay editable: the user may type in them and delete
    // lines.
    QVERIFY(!form.findChild<QPlainTextEdit*>(QStringLiteral("UpgradeLogMemo"))->isReadOnly());
    QVERIFY(!form.findChild<QPlainTextEdit*>(QStringLiteral("DiagLogMemo"))->isReadOnly());
  }

  void noticesAndPeSettingStartHidden() {
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (const char* name : {"UpgradeStatusMemo", "MemoDiag", "PEGroupBox"}) {
      // isVisibleTo looks at every widget from this one up to the form, so a hidden parent counts
      // as well as the control's own flag.
      QVERIFY2(!form.findChild<QWidget*>(QString::fromLatin1(name))->isVisibleTo(&form), name);
    }
    // The PE setting lies beneath the diagnostic log, in the same place.
    auto* group = form.findChild<QWidget*>(QStringLiteral("PEGroupBox"));
    auto* log = form.findChild<QWidget*>(QStringLiteral("DiagLogMemo"));
    // Same left, top and width; 57 - 65 moves the bottom edge up, making the group 8 pixels
    // shorter than the log pane.
    QCOMPARE(group->geometry(), log->geometry().adjusted(0, 0, 0, 57 - 65));
    const auto siblings = group->parentWidget()->children();
    // Siblings are stacked in the order of the children list, later ones on top, so the log pane
    // covers the group. If the pane had another parent, indexOf would give -1 and the check would
    // fail.
    QVERIFY(siblings.indexOf(group) < siblings.indexOf(log));
  }

  void focusOrderOfBothTabs() {
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Walks the focus chain from a named control and collects object names. The chain is circular,
    // so count is what ends the walk. An unknown start name gives an empty list, which fails the
    // comparison.
    const auto chainFrom = [&](const char* first, int count) {
      QStringList names;
      QWidget* widget = form.findChild<QWidget*>(QString::fromLatin1(first));
      for (int i = 0; i < count && widget != nullptr; ++i) {
        names << widget->objectName();
        widget = widget->nextInFocusChain();
        // Skip what never takes the focus (labels) and the internals of composite widgets.
        while (widget != nullptr &&
               (widget->focusPolicy() == Qt::NoFocus || widget->objectName().isEmpty() ||
                widget->objectName().startsWith(QLatin1String("qt_")))) {
          // A widget counts when it has a name of its own and any focus policy but NoFocus.
          // Visibility is not looked at, so hidden controls such as UpgradeStatusMemo and
          // DiagPEEdit have their place in the expected lists.
          widget = widget->nextInFocusChain();
        }
      }
      return names;
    };
    const QStringList upgrade = {
        "IFSelectUpgrade", "Amac1", "Amac2", "Amac3", "Amac4", "Amac5", "Amac6", "DownloadBtn", "ExitBtn",
        "UpgradeLogMemo", "Amac4Inc", "Amac4Dec", "Amac5Inc", "Amac5Dec", "Amac6Inc", "Amac6Dec",
        "UpgradeStatusMemo", "VersionBtn", "UpgradeMacQueryBtn"};
    // The list's own size sets the length of the walk, so what follows VersionBtn and
    // UpgradeMacQueryBtn in the chain is not compared.
    QCOMPARE(chainFrom("IFSelectUpgrade", static_cast<int>(upgrade.size())), upgrade);
    // Here the last three bytes of both addresses come before the first three, unlike the upgrade
    // tab, where Amac1 to Amac6 follow in order.
    const QStringList diag = {
        "IFSelectDiag", "Lmac4", "Lmac5", "Lmac6", "Rmac4", "Rmac5", "Rmac6", "Lmac1", "Lmac2", "Lmac3",
        "Rmac1", "Lmac4Inc", "Lmac4Dec", "Lmac5Inc", "Lmac5Dec", "Lmac6Inc", "Lmac6Dec", "Rmac2", "Rmac3",
        "Rmac4Inc", "Rmac4Dec", "Rmac5Inc", "Rmac5Dec", "Rmac6Inc", "Rmac6Dec", "DiagBtn", "Button14",
        "SNREdit", "PEREdit", "DiagPEEdit", "MemoDiag", "PEEdit", "DiagMacQueryBtn", "DiagLogMemo"};
    QCOMPARE(chainFrom("IFSelectDiag", static_cast<int>(diag.size())), diag);
  }
};

// Supplies main with a QApplication, which widgets need. The test class is defined in this source
// file, so its moc output has to be included below it.
QTEST_MAIN(MainFormLayoutTest)
#include "MainFormLayoutTest.moc"
