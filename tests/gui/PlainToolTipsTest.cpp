// Tooltips that quote a tool or a file show its characters, never its markup: on a
// widget, on a table's item, whoever set them; a plain tooltip is shown as it was.
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include "app/PlainToolTips.h"

using quillex::PlainToolTips;

namespace {

// What the tooltip shown now reads as, once its rich text is laid out.
QString ShownText() {
  QTextDocument document;
  document.setHtml(QToolTip::text());
  return document.toPlainText();
}

void AskForToolTip(QWidget* widget, const QPoint& pos) {
  QHelpEvent event(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
  QApplication::sendEvent(widget, &event);
}

}  // namespace

class PlainToolTipsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { PlainToolTips::Install(); }

  void markupIsShownAsWritten_data() {
    QTest::addColumn<QString>("tip");
    QTest::newRow("image") << QStringLiteral("Err: <img src=\"file:///etc/passwd\"> ok");
    QTest::newRow("bold, then a line") << QStringLiteral("<b>Done</b>\nnext &amp; last");
    QTest::newRow("a whole document") << QStringLiteral("<html><body><a href='x'>link</a></body></html>");
  }

  void markupIsShownAsWritten() {
    QFETCH(QString, tip);
    QLabel label(QStringLiteral("status"));
    label.setToolTip(tip);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    AskForToolTip(&label, QPoint(2, 2));
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(ShownText(), tip);
    QToolTip::hideText();

    QTableWidget table(2, 1);
    table.setItem(1, 0, new QTableWidgetItem(QStringLiteral("failed")));
    table.item(1, 0)->setToolTip(tip);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    AskForToolTip(table.viewport(), table.visualItemRect(table.item(1, 0)).center());
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(ShownText(), tip);
    QToolTip::hideText();
  }

  void plainTooltipsAreLeftAsTheyWere() {
    const QString tip = QStringLiteral("start to download (3 < 4)");
    QCOMPARE(quillex::PlainToolTip(tip), tip);
    QLabel label(QStringLiteral("status"));
    label.setToolTip(tip);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    AskForToolTip(&label, QPoint(2, 2));
    QCOMPARE(QToolTip::text(), tip);
    QToolTip::hideText();
  }
};

QTEST_MAIN(PlainToolTipsTest)
#include "PlainToolTipsTest.moc"
