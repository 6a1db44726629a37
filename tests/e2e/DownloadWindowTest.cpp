// A Download in the real window, on a demo folder of the simulated tool set: the boxes
// the user answers, the log pane, the status line while the flash runs.
//
// QUILLEX_GRAB_PNG=path saves pictures of the window and its boxes, for looking at them.
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "DemoFolder.h"
#include "app/MainForm.h"
#include "ui_MainForm.h"

namespace fs = std::filesystem;
using quillex::TMainForm;

namespace {

// The main window started in a demo folder, with one usable interface and every box
// answered with its default button and recorded.
class DemoWindow {
 public:
  DemoWindow() {
    const fs::path started = fs::current_path();
    fs::current_path(demo.path());  // the window takes its folder from here
    form = std::make_unique<TMainForm>();
    fs::current_path(started);
    form->StatusTimer()->stop();  // keeps the interface chosen below
    form->show();

    // As the interface list gives it once it is wired in.
    form->Form().IFSelectUpgrade->addItem(QStringLiteral("Test interface"));
    form->Context().Interfaces[0].IpText = "192.0.2.2";

    QObject::connect(&answerer, &QTimer::timeout, form.get(), [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
        Grab(box, QStringLiteral(".box%1.png").arg(boxes.size()));
        box->accept();
      }
    });
    answerer.start(20);
  }

  void ClickDownload() {
    form->Form().DownloadBtn->setEnabled(true);
    form->Form().DownloadBtn->click();  // returns once the whole command has run
  }

  void Grab(QWidget* widget, const QString& suffix) const {
    if (!grabPath.isEmpty()) widget->grab().save(grabPath + suffix);
  }

  quillex::test::DemoFolder demo;
  std::unique_ptr<TMainForm> form;
  QTimer answerer;
  QStringList boxes;
  const QString grabPath = QString::fromLocal8Bit(qgetenv("QUILLEX_GRAB_PNG"));
};

}  // namespace

class DownloadWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void downloadOnTheDemoTarget() {
    DemoWindow window;
    QStringList statusLines;
    QObject::connect(window.form->statusBar(), &QStatusBar::messageChanged, window.form.get(),
                     [&](const QString& message) {
                       statusLines << message;
                       if (message.startsWith(QStringLiteral("Running program_flash.bat"))) {
                         window.Grab(window.form.get(), QStringLiteral(".flash.png"));
                       }
                     });

    window.ClickDownload();

    const QString stored = QString::fromStdString((window.demo.path() / "Tool" / "prm_Quillex5.dat").string());
    QCOMPARE(window.boxes,
             (QStringList{
                 QStringLiteral("Information: Can't find ") + stored + QStringLiteral("\nTry to create it."),
                 QStringLiteral("Success: Upgrade complete. Current Version is TQ5481 1.7.5 Jan  9 2007 11:58:56"),
             }));
    QVERIFY(statusLines.contains(QStringLiteral("Running program_flash.bat\u2026 0 s")));
    const QString log = window.form->Form().UpgradeLogMemo->toPlainText();
    QVERIFY2(log.startsWith(QStringLiteral("-----------------------------------------------\n"
                                           "Start to upgrade 02-A7-3C-00-00-00\n"
                                           "Check the necessary files:\nOk.\n")),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("start to upgrade :\nOk.\nget target's version :\n"
                                         "TQ5481 1.7.5 Jan  9 2007 11:58:56\nOk.\n")),
             qPrintable(log));
    QVERIFY(!fs::exists(window.demo.path() / "Tool" / "prm_Quillex5.inf"));
    QVERIFY(!window.form->CommandRunning());
    window.Grab(window.form.get(), QString());
  }

  void invalidMacFieldStopsBeforeAnything() {
    DemoWindow window;
    window.form->Form().Amac6->setText(QStringLiteral("0"));

    window.ClickDownload();

    QCOMPARE(window.boxes, QStringList{QStringLiteral("Error: Invalid MAC Address")});
    QVERIFY(window.form->Form().UpgradeLogMemo->toPlainText().isEmpty());
    QVERIFY(!fs::exists(window.demo.path() / "Tool" / "prm_Quillex5.dat"));
    QVERIFY(fs::exists(window.demo.path() / "Tool" / "prm_Quillex5.inf"));
    QVERIFY(!fs::exists(window.demo.path() / "Kernel" / "get_devinf.tmp"));
  }
};

QTEST_MAIN(DownloadWindowTest)
#include "DownloadWindowTest.moc"
