// The Line Survey and Line Monitor views in the real window, on a fresh demo folder:
// opened from the Diagnostic log pane's actions, run on the simulated line, their rows,
// details, samples file and PDF report.
#include <QAction>
#include <QHeaderView>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "DemoFolder.h"
#include "app/LineMonitorView.h"
#include "app/LineSurveyView.h"
#include "app/MainForm.h"
#include "gui/ModalWatcher.h"
#include "gui/StartedWindow.h"
#include "support/CsvReader.h"
#include "ui_MainForm.h"

using namespace quillex;
using quillex::test::DemoFolder;
using quillex::test::ModalWatcher;
using quillex::test::StartedWindow;

namespace {

// Looks only at actions attached to the Diagnostic log memo itself, matching by object name. The
// result is null when none matches, so a caller must check it before triggering.
QAction* PaneAction(TMainForm& form, const char* name) {
  for (QAction* action : form.Form().DiagLogMemo->actions())
    if (action->objectName() == QLatin1String(name)) return action;
  return nullptr;
}

// Tests the leading signature only: an empty file fails, but a damaged body after the signature
// would still pass.
bool IsPdf(const std::filesystem::path& path) { return test::ReadFile(path).starts_with("%PDF-"); }

}  // namespace

class LineViewsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this once before the tests; a fixed default locale keeps number formatting
  // independent of the machine's settings.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  void surveyListsEveryStationWorstFirstAndSavesAReport() {
    DemoFolder demo;
    StartedWindow window(demo.path());
    ModalWatcher watcher;
    QAction* open = PaneAction(window.form, "LineSurveyAction");
    QVERIFY(open != nullptr);
    QCOMPARE(open->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    open->trigger();
    auto* view = window.form.findChild<LineSurveyView*>(QStringLiteral("LineSurveyView"));
    QVERIFY(view != nullptr && view->isVisible());
    QVERIFY(!view->accessibleName().isEmpty());
    QTableWidget* table = view->Table();
    // Every column is in sight at the view's own size, before the first row and after
    // the last: Quality and Seconds never sit behind a scroll bar, no heading is cut.
    const auto columnsFit = [table]() -> QString {
      QCoreApplication::processEvents();
      int columns = 0;
      for (int column = 0; column < table->columnCount(); ++column) {
        columns += table->columnWidth(column);
        if (table->columnWidth(column) < table->horizontalHeader()->sectionSizeHint(column))
          return QStringLiteral("column %1's heading is cut").arg(column);
      }
      if (columns > table->viewport()->width())
        return QStringLiteral("columns %1 > viewport %2").arg(columns).arg(table->viewport()->width());
      return {};
    };
    QVERIFY2(columnsFit().isEmpty(), qPrintable(columnsFit()));

    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("SurveyStartBtn")), Qt::LeftButton);
    QVERIFY(watcher.boxes.empty());
    QCOMPARE(table->rowCount(), 6);
    table->sortItems(LineSurveyView::QualityColumn, Qt::DescendingOrder);  // good first
    table->sortItems(LineSurveyView::QualityColumn, Qt::AscendingOrder);   // worst first
    QCOMPARE(table->item(0, LineSurveyView::MacColumn)->text(), QStringLiteral("02-A7-3C-00-00-05"));
    QCOMPARE(table->item(0, LineSurveyView::QualityColumn)->text(), QStringLiteral("poor"));
    table->selectRow(0);
    const QString details = view->findChild<QPlainTextEdit*>(QStringLiteral("SurveyDetails"))->toPlainText();
    QVERIFY2(details.contains(QStringLiteral("per_test.bat")), qPrintable(details));
    QVERIFY2(details.contains(QStringLiteral("02-A7-3C-00-00-05 255 1400 10000")), qPrintable(details));
    QVERIFY(window.form.Form().DiagBtn->isEnabled());  // the command is over
    QVERIFY2(columnsFit().isEmpty(), qPrintable(columnsFit()));
    // QUILLEX_GRAB_PNG=path saves the view after the survey.
    if (const QString grab = QString::fromLocal8Bit(qgetenv("QUILLEX_GRAB_PNG")); !grab.isEmpty())
      view->grab().save(grab);

    const auto report = demo.path() / "survey.pdf";
    const auto error = view->WriteReport(QString::fromStdString(report.string()));
    QVERIFY2(!error, error ? qPrintable(*error) : "");
    QVERIFY(IsPdf(report));
    const auto csv = test::ReadCsv(test::ReadFile(demo.path() / "Reports" / "jobs.csv"));
    QCOMPARE(csv.size(), std::size_t{7});
  }

  void monitorChartsTheDropOutsAndReadsItsSamplesBack() {
    DemoFolder demo;
    StartedWindow window(demo.path());
    ModalWatcher watcher;
    auto& ui = window.form.Form();
    ui.Rmac6->setText(QStringLiteral("06"));  // the station that comes and goes
    window.form.openLineMonitor();
    auto* view = window.form.findChild<LineMonitorView*>(QStringLiteral("LineMonitorView"));
    QVERIFY(view != nullptr && view->isVisible());
    view->CountBox()->setValue(12);
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("MonitorStartBtn")), Qt::LeftButton);
    QVERIFY(watcher.boxes.empty());
    QCOMPARE(view->Stats().tests, 12L);
    QCOMPARE(view->Stats().failures, 2L);
    int failedBuckets = 0;
    for (const SeriesBucket& b : view->Series().Buckets()) failedBuckets += b.failed;
    QCOMPARE(failedBuckets, 2);
    const QString samples = view->SamplesFile();
    QVERIFY(std::filesystem::exists(samples.toStdString()));

    // QUILLEX_GRAB_MONITOR_PNG=path saves the view after the run.
    if (const QString grab = QString::fromLocal8Bit(qgetenv("QUILLEX_GRAB_MONITOR_PNG")); !grab.isEmpty())
      view->grab().save(grab);

    const auto report = demo.path() / "monitor.pdf";
    QVERIFY(!view->WriteReport(QString::fromStdString(report.string())));
    QVERIFY(IsPdf(report));

    // Read back, the same counts; a hand-edited row is named in a box and left out.
    QVERIFY(!view->OpenSamples(samples));
    QCOMPARE(view->Stats().tests, 12L);
    QCOMPARE(view->Stats().failures, 2L);
    test::WriteFile(samples.toStdString(), test::ReadFile(samples.toStdString()) + "not,a,row\r\n");
    QVERIFY(!view->OpenSamples(samples));
    QCOMPARE(view->Stats().tests, 12L);
    QCOMPARE(watcher.boxes.size(), std::size_t{1});
    QVERIFY2(watcher.boxes.back().text.contains(QStringLiteral("line 14")), qPrintable(watcher.boxes.back().text));
  }
};

// Supplies main with the application object the widgets need; the moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(LineViewsWindowTest)
#include "LineViewsWindowTest.moc"
