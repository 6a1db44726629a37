// The remote-target selection dialog, alone and through the window's Ui port.
#include <QFontInfo>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <stdexcept>

#include "app/DiagSel.h"
#include "app/QtUi.h"
#include "gui/ModalWatcher.h"
#include "ui_DiagSel.h"

using quillex::TDiagSelForm;
using quillex::test::ModalWatcher;

namespace {

// The buttons in the order they were added, taken from the direct children only. A position in
// this list is the number that SelectedItem and ChooseRemoteTarget are expected to return.
QList<QRadioButton*> Items(TDiagSelForm& dialog) {
  return dialog.Form().RSelItems->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
}

QStringList ItemTexts(TDiagSelForm& dialog) {
  QStringList texts;
  for (QRadioButton* item : Items(dialog)) texts << item->text();
  return texts;
}

}  // namespace

// Drives the dialog in two ways: constructed directly, to look at layout and selection, and
// through QtUi::ChooseRemoteTarget, which returns only when the dialog has closed. In the second
// case the clicks come from the watcher's onDialog hook, which must therefore be set before the
// call.
class DiagSelTest : public QObject {
  Q_OBJECT

 private slots:
  void laidOutAsDesigned() {
    QWidget owner;
    TDiagSelForm dialog(&owner);
    auto& form = dialog.Form();
    QCOMPARE(dialog.objectName(), QStringLiteral("DiagSelForm"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select B Target  (Remote)"));
    QCOMPARE(dialog.parentWidget(), &owner);
    // Position and geometry are read before show(), while no window manager can have moved the
    // dialog yet.
    QCOMPARE(dialog.pos(), QPoint(192, 114));
    QCOMPARE(form.Label1->text(), QStringLiteral("Multiple B Targets (Remote Targets)  Found !"));
    QCOMPARE(form.RSelGroup->title(), QStringLiteral("Please Select One "));
    QCOMPARE(form.OkBtn->text(), QStringLiteral("OK"));
    QCOMPARE(form.Label1->geometry(), QRect(48, 16, 363, 20));
    QCOMPARE(form.RSelGroup->geometry(), QRect(40, 48, 377, 201));
    QCOMPARE(form.OkBtn->geometry(), QRect(184, 264, 75, 25));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Qt polishes a widget when it is first shown, which can still change its font, so fonts are
    // checked only after the dialog is exposed.
    QVERIFY(form.Label1->font().bold());
    QCOMPARE(form.Label1->font().pixelSize(), 16);
    QVERIFY(form.OkBtn->font().bold());
    QCOMPARE(form.OkBtn->font().pixelSize(), 13);
    // The caption fits its label at the designed size.
    QVERIFY(form.Label1->fontMetrics().horizontalAdvance(form.Label1->text()) <= form.Label1->width());
  }

  void candidatesInOrderNoneSelectedAndALongListScrolls() {
    TDiagSelForm dialog(nullptr);
    QStringList texts;
    // The last byte is the index as two hex digits in upper case: 10 gives 0A and 29 gives 1D.
    // With the repeated first address that makes 31 items, numbered 0 to 30.
    for (int i = 0; i < 30; ++i) texts << QStringLiteral("02:A7:3C:00:01:%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
    texts << texts.front();  // a repeated address stays a separate item
    for (const QString& text : texts) dialog.AddItem(text);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QCOMPARE(ItemTexts(dialog), texts);
    // "Nothing selected" has to stay distinct from index 0, which is a valid choice.
    QCOMPARE(dialog.SelectedItem(), std::nullopt);
    for (QRadioButton* item : Items(dialog)) {
      QVERIFY(!item->isChecked());
      QVERIFY(item->font().bold());
      // QFontInfo reports the font really in use, so the comparison still holds where the
      // requested family is substituted.
      QCOMPARE(QFontInfo(item->font()).family(), QFontInfo(dialog.Form().Label1->font()).family());
      QVERIFY(item->sizeHint().width() <= dialog.Form().RSelScroll->viewport()->width());
    }
    QScrollBar* bar = dialog.Form().RSelScroll->verticalScrollBar();
    // A maximum above zero means the items are taller than the viewport, so the list does scroll.
    QVERIFY(bar->maximum() > 0);
    QVERIFY(dialog.Form().RSelScroll->isVisible());

    QTest::mouseClick(Items(dialog).last(), Qt::LeftButton);
    // The last item has the same text as the first, so 30 rather than 0 shows that the answer is a
    // position and not a lookup by address.
    QCOMPARE(dialog.SelectedItem(), std::optional<std::size_t>(30));
    Items(dialog)[2]->setChecked(true);
    QCOMPARE(dialog.SelectedItem(), std::optional<std::size_t>(2));
    QVERIFY(!Items(dialog).last()->isChecked());
  }

  void okWithNothingSelectedAsksAndStaysOpen() {
    QWidget owner;
    quillex::QtUi ui(&owner, nullptr);
    ModalWatcher watcher;
    int step = 0;
    bool openAfterTheBox = false;
    QStringList offered;
    // Called once when the dialog opens and again when it is back after the error box; step tells
    // the two apart. Results are stored and compared after the call, because a failing QCOMPARE in
    // here would leave only the lambda.
    watcher.onDialog = [&](QDialog& shown) {
      // The cast is unchecked, so this hook must be handed nothing but the selection dialog.
      auto& dialog = static_cast<TDiagSelForm&>(shown);
      if (step++ == 0) {
        offered = ItemTexts(dialog);
        dialog.Form().OkBtn->click();
      } else {
        openAfterTheBox = dialog.isVisible();
        Items(dialog)[1]->setChecked(true);
        dialog.Form().OkBtn->click();
      }
    };

    const auto chosen = ui.ChooseRemoteTarget({"02:A7:3C:00:00:02", "02:A7:3C:00:00:03", "02:A7:3C:00:00:04"});

    QCOMPARE(offered, QStringList({"02:A7:3C:00:00:02", "02:A7:3C:00:00:03", "02:A7:3C:00:00:04"}));
    QCOMPARE(watcher.boxes.size(), std::size_t{1});
    QCOMPARE(watcher.boxes[0].text, QStringLiteral("Please select the B target (remote target)"));
    QCOMPARE(watcher.boxes[0].caption, QStringLiteral("Error"));
    QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
    QVERIFY(watcher.boxes[0].details.contains(QStringLiteral("Click the address of the B target")));
    QVERIFY(openAfterTheBox);
    // The second call checked item 1, so the second of the three addresses is the answer.
    QCOMPARE(chosen, std::optional<std::size_t>(1));
  }

  void aFaultInOkIsShownAndTheDialogStaysOpen() {
    QWidget owner;
    quillex::QtUi ui(&owner, nullptr);
    ModalWatcher watcher;
    int step = 0;
    watcher.onDialog = [&](QDialog& shown) {
      auto& dialog = static_cast<TDiagSelForm&>(shown);
      Items(dialog)[0]->setChecked(true);
      if (step++ == 0) {
        // Makes the OK handler throw on the first pass. The hook is removed on the second pass,
        // otherwise OK would fail again and the dialog would not close.
        dialog.Guard().onEnter = [](std::string_view) { throw std::runtime_error("Injected fault"); };
      } else {
        dialog.Guard().onEnter = nullptr;  // the same dialog, still open, after the display
      }
      dialog.Form().OkBtn->click();
    };

    const auto chosen = ui.ChooseRemoteTarget({"02:A7:3C:00:00:02", "02:A7:3C:00:00:03"});

    // The exception's text has no full stop; the box adds one. Its caption is the program's title,
    // unlike the "Error" used when nothing is selected.
    QCOMPARE(watcher.BoxTexts(), QStringList{QStringLiteral("Injected fault.")});
    QCOMPARE(watcher.boxes[0].caption, QStringLiteral("Quillex Firmware Upgrade Utility"));
    // Exactly two passes: the fault brought the dialog back once, and the next OK closed it.
    QCOMPARE(step, 2);
    QCOMPARE(chosen, std::optional<std::size_t>(0));
  }

  void closingWithoutOkChoosesNothing() {
    QWidget owner;
    quillex::QtUi ui(&owner, nullptr);
    ModalWatcher watcher;
    watcher.onDialog = [](QDialog& dialog) {
      // findChild gives one of the buttons; which one does not matter, as long as something is
      // selected when the dialog is closed.
      static_cast<TDiagSelForm&>(dialog).Form().RSelItems->findChild<QRadioButton*>()->setChecked(true);
      dialog.close();  // the close box: a selection without OK does not count
    };
    QCOMPARE(ui.ChooseRemoteTarget({"02:A7:3C:00:00:02", "02:A7:3C:00:00:03"}), std::nullopt);
    QVERIFY(watcher.boxes.empty());
  }
};

QTEST_MAIN(DiagSelTest)
#include "DiagSelTest.moc"
