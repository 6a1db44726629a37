// A Download in the real window, on a demo folder of the simulated tool set: the boxes
// the user answers, the log pane, the status line while the flash runs.
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "DemoFolder.h"
#include "app/MainForm.h"
#include "ui_MainForm.h"

namespace fs = std::filesystem;
using quillex::TMainForm;

class DownloadWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void downloadOnTheDemoTarget() {
    quillex::test::DemoFolder demo;
    const fs::path started = fs::current_path();
    fs::current_path(demo.path());  // the window takes its folder from here
    TMainForm form;
    fs::current_path(started);
    form.StatusTimer()->stop();  // keeps the interface chosen below
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // One usable interface, as the interface list gives it once it is wired in.
    form.Form().IFSelectUpgrade->addItem(QStringLiteral("Test interface"));
    form.Context().Interfaces[0].IpText = "192.0.2.2";

    // For looking at the window and its boxes as the user sees them: QUILLEX_GRAB_PNG=path.
    const QString grabPath = QString::fromLocal8Bit(qgetenv("QUILLEX_GRAB_PNG"));
    QStringList boxes;
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, &form, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
        if (!grabPath.isEmpty()) box->grab().save(grabPath + QStringLiteral(".box%1.png").arg(boxes.size()));
        box->accept();
      }
    });
    answerer.start(20);
    QStringList statusLines;
    connect(form.statusBar(), &QStatusBar::messageChanged, &form,
            [&](const QString& message) {
              statusLines << message;
              if (!grabPath.isEmpty() && message.startsWith(QStringLiteral("Running program_flash.bat"))) {
                form.grab().save(grabPath + QStringLiteral(".flash.png"));
              }
            });

    form.Form().DownloadBtn->setEnabled(true);
    form.Form().DownloadBtn->click();  // returns once the whole command has run

    const QString stored = QString::fromStdString((demo.path() / "Tool" / "prm_Quillex5.dat").string());
    QCOMPARE(boxes, (QStringList{
                        QStringLiteral("Information: Can't find ") + stored + QStringLiteral("\nTry to create it."),
                        QStringLiteral("Success: Upgrade complete. Current Version is TQ5481 1.7.5 Jan  9 2007 11:58:56"),
                    }));
    QVERIFY(statusLines.contains(QStringLiteral("Running program_flash.bat\u2026 0 s")));
    const QString log = form.Form().UpgradeLogMemo->toPlainText();
    QVERIFY2(log.startsWith(QStringLiteral("-----------------------------------------------\n"
                                           "Start to upgrade 02-A7-3C-00-00-00\n"
                                           "Check the necessary files:\nOk.\n")),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("start to upgrade :\nOk.\nget target's version :\n"
                                         "TQ5481 1.7.5 Jan  9 2007 11:58:56\nOk.\n")),
             qPrintable(log));
    QVERIFY(!fs::exists(demo.path() / "Tool" / "prm_Quillex5.inf"));
    QVERIFY(!form.CommandRunning());

    if (!grabPath.isEmpty()) QVERIFY(form.grab().save(grabPath));
  }
};

QTEST_MAIN(DownloadWindowTest)
#include "DownloadWindowTest.moc"
