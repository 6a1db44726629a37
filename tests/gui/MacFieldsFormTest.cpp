// The main window's MAC fields with their + and - buttons, the service chord, and the
// log panes.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include "app/MainForm.h"
#include "app/QtLogPane.h"
#include "app/ServiceChord.h"
#include "gui/ModalWatcher.h"
#include "ui_MainForm.h"

using quillex::TMainForm;
using quillex::test::ModalWatcher;

namespace {

// Mouse and key events are sent to the shown window, and the resulting field texts, message boxes
// and log contents are compared. The framework calls init and cleanup around every test and every
// data row, so a changed field or a revealed group does not carry over to the next. The step tests
// work on fields named by group and byte, such as Amac4, whose buttons add Inc or Dec to that
// name. The log tests write through a QtLogPane placed on the window's own text widget.
constexpr Qt::KeyboardModifiers Chord = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

}  // namespace

class MacFieldsFormTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    form_ = std::make_unique<TMainForm>();
    form_->show();
    // The window has to be on screen before simulated clicks and keys are sent to it.
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }
  void cleanup() { form_.reset(); }

  // Each row streams its values in the order of the columns, and QFETCH finds them by column name,
  // so both must match.
  void plusAndMinusStepTheirOwnField_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char* name, const char* button, const char* field, const char* text,
                        const char* expected) {
      QTest::newRow(name) << QString::fromLatin1(button) << QString::fromLatin1(field) << QString::fromLatin1(text)
                          << QString::fromLatin1(expected);
    };
    // The value is one byte: FF + 1 is 256 and becomes 00, and 00 - 1 becomes FF. The result is
    // written as two upper-case digits whatever was typed, so "7" steps to "08" and "0a" to "0B".
    row("FF + wraps", "Amac4Inc", "Amac4", "FF", "00");
    row("00 - wraps", "Amac5Dec", "Amac5", "00", "FF");
    row("lower case +", "Amac6Inc", "Amac6", "0a", "0B");
    row("hex letters -", "Rmac5Dec", "Rmac5", "a0", "9F");
    row("one digit +", "Lmac4Inc", "Lmac4", "7", "08");
  }

  void plusAndMinusStepTheirOwnField() {
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    auto* edit = form_->findChild<QLineEdit*>(field);
    QVERIFY(edit != nullptr);
    edit->setText(text);
    // Taken after setText, so the snapshot already holds the row's starting text.
    const QStringList before = AllFieldTexts();

    QTest::mouseClick(form_->findChild<QPushButton*>(button), Qt::LeftButton);

    QCOMPARE(edit->text(), expected);
    // No other field moved.
    QStringList after = AllFieldTexts();
    // Entries read like "Amac4=FF". The stepped field's entry is found by that string and put back
    // to its old value in the second snapshot; after that all 18 entries must agree.
    const int changed = static_cast<int>(before.indexOf(field + QLatin1Char('=') + text));
    QVERIFY(changed >= 0);
    after[changed] = before[changed];
    QCOMPARE(after, before);
  }

  void everyStepButtonIsWired() {
    // Each of the 18 buttons steps exactly its own field, in its own direction.
    for (const char* group : {"Amac", "Lmac", "Rmac"}) {
      for (int byte = 4; byte <= 6; ++byte) {
        const QString field = QStringLiteral("%1%2").arg(QLatin1String(group)).arg(byte);
        auto* edit = form_->findChild<QLineEdit*>(field);
        edit->setText(QStringLiteral("10"));
        QTest::mouseClick(form_->findChild<QPushButton*>(field + QStringLiteral("Inc")), Qt::LeftButton);
        QCOMPARE(edit->text(), QStringLiteral("11"));
        // Two steps down from 11 pass 10 and end at 0F. The borrow across the digit shows that the
        // text is treated as hexadecimal.
        QTest::mouseClick(form_->findChild<QPushButton*>(field + QStringLiteral("Dec")), Qt::LeftButton);
        QTest::mouseClick(form_->findChild<QPushButton*>(field + QStringLiteral("Dec")), Qt::LeftButton);
        QCOMPARE(edit->text(), QStringLiteral("0F"));
      }
    }
  }

  // Three ways to fail: a letter beyond F, no digit at all, and a blank between the prefix and the
  // digit.
  void badFieldShowsTheExceptionDisplayAndStaysAsItWas_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("not hex, +") << QStringLiteral("Amac4Inc") << QStringLiteral("G1");
    QTest::newRow("empty, -") << QStringLiteral("Amac4Dec") << QString();
    QTest::newRow("blank then digit, +") << QStringLiteral("Amac4Inc") << QStringLiteral(" 1");
  }

  void badFieldShowsTheExceptionDisplayAndStaysAsItWas() {
    QFETCH(QString, button);
    QFETCH(QString, text);
    form_->Form().Amac4->setText(text);
    // Must be in place before the click, because the click returns only after the modal box has
    // been closed.
    ModalWatcher watcher;

    QTest::mouseClick(form_->findChild<QPushButton*>(button), Qt::LeftButton);

    QCOMPARE(watcher.boxes.size(), std::size_t{1});
    // The message quotes the field behind a 0x prefix, so the rows give '0xG1', '0x' and '0x 1'.
    QCOMPARE(watcher.boxes[0].text, QStringLiteral("'0x%1' is not a valid integer value.").arg(text));
    QCOMPARE(watcher.boxes[0].caption, QStringLiteral("Quillex Firmware Upgrade Utility"));
    QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(form_->Form().Amac4->text(), text);
  }

  void serviceChordNeedsAllThreeModifiersAndTheLetter_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("chord");
    QTest::newRow("all three") << int(Qt::Key_P) << Chord << true;
    // Further modifiers do not spoil the chord, so the function may not compare the whole modifier
    // set for equality.
    QTest::newRow("with keypad and meta") << int(Qt::Key_P)
                                          << (Chord | Qt::KeypadModifier | Qt::MetaModifier) << true;
    QTest::newRow("no Shift") << int(Qt::Key_P) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier)
                              << false;
    QTest::newRow("no Ctrl") << int(Qt::Key_P) << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::AltModifier) << false;
    QTest::newRow("no Alt") << int(Qt::Key_P) << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier)
                            << false;
    QTest::newRow("plain letter") << int(Qt::Key_P) << Qt::KeyboardModifiers() << false;
    QTest::newRow("another letter") << int(Qt::Key_O) << Chord << false;
  }

  void serviceChordNeedsAllThreeModifiersAndTheLetter() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, chord);
    QCOMPARE(quillex::IsServiceChord(key, modifiers), chord);
  }

  void chordOnPeEditShowsTheDiagnosticPeSetting() {
    auto& ui = form_->Form();
    // PEEdit lies on the diagnostic page, which must be the current one before the field can be
    // visible and take keys.
    ui.PageControl1->setCurrentWidget(ui.Diagnostic);
    QTRY_VERIFY(ui.PEEdit->isVisible());
    // Near misses first: nothing shows.
    QTest::keyClick(ui.PEEdit, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(ui.PEEdit, Qt::Key_P, Qt::ShiftModifier | Qt::AltModifier);
    QTest::keyClick(ui.PEEdit, Qt::Key_O, Chord);
    QVERIFY(ui.PEGroupBox->isHidden());

    QTest::keyClick(ui.PEEdit, Qt::Key_P, Chord);
    QVERIFY(!ui.PEGroupBox->isHidden());
    QCOMPARE(ui.DiagPEEdit->text(), QStringLiteral("255"));
    // Pressing the chord again does not toggle: the group stays shown.
    QTest::keyClick(ui.PEEdit, Qt::Key_P, Chord);
    QVERIFY(!ui.PEGroupBox->isHidden());
    // It shows beneath the log pane, which stays where it was.
    QVERIFY(ui.DiagLogMemo->isVisible());
  }

  void chordOnTheLogPanesChangesNothingAndTypingGoesOn() {
    auto& ui = form_->Form();
    for (QPlainTextEdit* pane : {ui.UpgradeLogMemo, ui.DiagLogMemo}) {
      // Each pane is on a different page, so its page is brought to the front before it gets keys.
      ui.PageControl1->setCurrentWidget(pane == ui.UpgradeLogMemo ? ui.UpgradeSheet : ui.Diagnostic);
      QTest::keyClick(pane, Qt::Key_P, Chord);
      QTest::keyClicks(pane, QStringLiteral("typed"));
      // The chord's key is not swallowed: the pane handles it too (the test's key event
      // carries the text "p").
      QCOMPARE(pane->toPlainText(), QStringLiteral("ptyped"));
      QVERIFY(ui.PageControl1->isTabVisible(ui.PageControl1->indexOf(ui.Diagnostic)));
      // The same chord reveals this group when pressed in PEEdit, but not from a log pane.
      QVERIFY(ui.PEGroupBox->isHidden());
    }
  }

  void logPaneOnlyAppends() {
    QPlainTextEdit* memo = form_->Form().UpgradeLogMemo;
    // Append starts a new line for each call and drops one line end at the end of its text, so
    // texts with and without it give the same layout.
    quillex::QtLogPane pane(memo);
    pane.Append("get target's version :");
    pane.Append("devinf = hw=Phone 4-20 #1.0 pin=4\n");  // its own line end ends the line
    pane.Append("Ok.");
    QCOMPARE(memo->toPlainText(), QStringLiteral("get target's version :\ndevinf = hw=Phone 4-20 #1.0 pin=4\nOk."));

    // What the user deletes stays deleted; later lines follow whatever remains.
    memo->setFocus();
    // Goes to the end, selects "Ok.", extends the selection up to the start of the devinf line and
    // deletes both. The line break after the first line remains, leaving an empty last line.
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(memo, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(memo, Qt::Key_Delete);
    QCOMPARE(memo->toPlainText(), QStringLiteral("get target's version :\n"));
    // The text does not fill that empty last line but starts below it, hence two line breaks
    // before " 1.7.1RC9". The blank line inside the text is kept and its final line end is
    // dropped.
    pane.Append(" 1.7.1RC9 [1.7.1-5]\n\nDevice Infomation:\nx\n");
    QCOMPARE(memo->toPlainText(),
             QStringLiteral("get target's version :\n\n 1.7.1RC9 [1.7.1-5]\n\nDevice Infomation:\nx"));
  }

  void logPaneKeepsTheNewestLineInView() {
    QPlainTextEdit* memo = form_->Form().UpgradeLogMemo;
    quillex::QtLogPane pane(memo);
    for (int i = 0; i < 60; ++i) pane.Append("line " + std::to_string(i));
    // Without a scroll range the last check would hold trivially, with value and maximum both 0.
    QVERIFY(memo->verticalScrollBar()->maximum() > 0);
    memo->verticalScrollBar()->setValue(0);  // the user scrolled up
    pane.Append("newest");
    QCOMPARE(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
  }

 private:
  // Gives 18 "name=text" entries, six bytes for each of three groups. Many fields hold the same
  // text, so the name is what makes an entry unique.
  QStringList AllFieldTexts() const {
    QStringList texts;
    for (const char* group : {"Amac", "Lmac", "Rmac"}) {
      for (int byte = 1; byte <= 6; ++byte) {
        const QString name = QStringLiteral("%1%2").arg(QLatin1String(group)).arg(byte);
        texts << name + QLatin1Char('=') + form_->findChild<QLineEdit*>(name)->text();
      }
    }
    return texts;
  }

  // Built by init and destroyed by cleanup, so a test must not keep pointers into the window
  // beyond its own end.
  std::unique_ptr<TMainForm> form_;
};

QTEST_MAIN(MacFieldsFormTest)
#include "MacFieldsFormTest.moc"
