// Get Version on the real window, against the simulated Kernel tool set in a demo folder
// of its own. Set QUILLEX_E2E_GRAB to a file name to keep a picture of the window after
// the runs.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "DemoFolder.h"
#include "app/MainForm.h"
#include "app/ToolStatus.h"
#include "gui/ModalWatcher.h"
#include "gui/StartedWindow.h"
#include "ui_MainForm.h"

using quillex::test::DemoFolder;
using quillex::test::ModalWatcher;
using quillex::test::StartedWindow;

namespace {

const QString DemoInfo =
    QStringLiteral("dev=Quillex5 mac=02:A7:3C:00:00:00 hw=Phone 4-20 #1.0 pin=4 lines=1 role=master");

QStringList Rows(const QPlainTextEdit* pane) { return pane->toPlainText().split(QLatin1Char('\n')); }

}  // namespace

class GetVersionWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void getVersionLogsInOrderAndShowsTheVersion() {
    DemoFolder demo;
    StartedWindow window(demo.path());
    auto& form = window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.Context().AppDir, demo.path());
    auto& ui = form.Form();
    QVERIFY(ui.VersionBtn->isEnabled());

    ModalWatcher watcher;
    QTest::mouseClick(ui.VersionBtn, Qt::LeftButton);

    // The version line is made before the device information is read: on the first
    // query the window knows no device type or information yet.
    const QStringList firstRun = {
        QStringLiteral("get target's version :"),
        QStringLiteral(" 1.7.1RC9 [1.7.1-0]"),
        QString(),
        QStringLiteral("Device Infomation:"),
        QStringLiteral("Ok."),
        QStringLiteral("get target's info :"),
        QStringLiteral("device_type = 0x05"),
        QStringLiteral("devinf = ") + DemoInfo,
        QStringLiteral("Ok."),
    };
    QCOMPARE(Rows(ui.UpgradeLogMemo), firstRun);
    QCOMPARE(form.Context().CurrentIp, std::string("192.0.2.2"));  // the chosen interface's address
    QCOMPARE(watcher.boxes.size(), std::size_t{1});
    QCOMPARE(watcher.boxes[0].text,
             QStringLiteral("Current Version is  1.7.1RC9 [1.7.1-5]\n\nDevice Infomation:\n") + DemoInfo +
                 QLatin1Char('\n'));
    QCOMPARE(watcher.boxes[0].caption, QStringLiteral("Success"));
    QCOMPARE(watcher.boxes[0].icon, QMessageBox::NoIcon);
    QVERIFY(ui.VersionBtn->isEnabled());

    // A second run appends below the first; now the device information is known.
    QTest::mouseClick(ui.VersionBtn, Qt::LeftButton);
    const QStringList secondRun = {
        QStringLiteral("get target's version :"),
        QStringLiteral(" 1.7.1RC9 [1.7.1-5]"),
        QString(),
        QStringLiteral("Device Infomation:"),
        DemoInfo,
        QStringLiteral("Ok."),
        QStringLiteral("get target's info :"),
        QStringLiteral("device_type = 0x05"),
        QStringLiteral("devinf = ") + DemoInfo,
        QStringLiteral("Ok."),
    };
    QCOMPARE(Rows(ui.UpgradeLogMemo), firstRun + secondRun);
    QCOMPARE(watcher.boxes.size(), std::size_t{2});
    QCOMPARE(watcher.boxes[1].text, watcher.boxes[0].text);

    if (const QByteArray grab = qgetenv("QUILLEX_E2E_GRAB"); !grab.isEmpty()) {
      QVERIFY(form.grab().save(QString::fromLocal8Bit(grab)));
    }
  }

  void whileToolsRunTheWindowLivesAndNoSecondCommandStarts() {
    DemoFolder demo;
    // Longer than one status timer period.
    demo.EditNetwork([](auto& network) { DemoFolder::TargetA(network)["faults"]["delay"]["version.bat"] = 1.2; });
    StartedWindow window(demo.path());
    auto& form = window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto& ui = form.Form();

    int ticksDuringRun = 0;
    bool buttonsOffDuringRun = true;
    bool secondRefused = true;
    QString statusDuringRun;
    QObject::connect(form.StatusTimer(), &QTimer::timeout, &form, [&] {
      if (!form.CommandRunning()) return;
      ++ticksDuringRun;
      buttonsOffDuringRun = buttonsOffDuringRun && !ui.VersionBtn->isEnabled() && !ui.DownloadBtn->isEnabled() &&
                            !ui.UpgradeMacQueryBtn->isEnabled();
      // The first tick falls inside version.bat's run (longer than a period); later ones
      // may fall in the next tools' runs when the machine is busy.
      if (ticksDuringRun == 1) statusDuringRun = form.findChild<quillex::ToolRunningText*>(QStringLiteral("ToolRunning"))->Text();
      // The user presses Get Version again, and the window is asked for a command.
      QTest::mouseClick(ui.VersionBtn, Qt::LeftButton);
      secondRefused = secondRefused && !form.RunCommand([] {});
    });
    int panePaintsDuringRun = 0;
    PaintCounter counter(ui.UpgradeLogMemo->viewport(), [&] {
      if (form.CommandRunning()) ++panePaintsDuringRun;
    });

    ModalWatcher watcher;
    QTest::mouseClick(ui.VersionBtn, Qt::LeftButton);

    QVERIFY(ticksDuringRun >= 1);
    QVERIFY(buttonsOffDuringRun);
    QVERIFY(secondRefused);
    QVERIFY2(statusDuringRun.startsWith(QStringLiteral("Running version.bat")), qPrintable(statusDuringRun));
    QVERIFY(panePaintsDuringRun >= 1);  // the header line shows while the tool runs
    QCOMPARE(Rows(ui.UpgradeLogMemo).count(QStringLiteral("get target's version :")), 1);
    QCOMPARE(watcher.boxes.size(), std::size_t{1});
    QCOMPARE(watcher.boxes[0].caption, QStringLiteral("Success"));
    QVERIFY(ui.VersionBtn->isEnabled());
  }

 private:
  // Calls `onPaint` for every paint event `widget` gets.
  class PaintCounter : public QObject {
   public:
    PaintCounter(QWidget* widget, std::function<void()> onPaint) : onPaint_(std::move(onPaint)) {
      widget->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint) onPaint_();
      return QObject::eventFilter(watched, event);
    }

   private:
    std::function<void()> onPaint_;
  };
};

QTEST_MAIN(GetVersionWindowTest)
#include "GetVersionWindowTest.moc"
