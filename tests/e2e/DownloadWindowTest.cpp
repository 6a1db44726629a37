// A Download in the real window, on a demo folder of the simulated tool set: the boxes
// the user answers, the log pane, the status line while the flash runs.
//
// QUILLEX_GRAB_PNG=path saves pictures of the window and its boxes, for looking at them.
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "DemoFolder.h"
#include "support/CsvReader.h"
#include "app/MainForm.h"
#include "app/StartFolder.h"
#include "app/ToolOutputView.h"
#include "app/ToolStatus.h"
#include "jobs/FolderLock.h"
#include "gui/ModalWatcher.h"
#include "gui/StartedWindow.h"
#include "ui_MainForm.h"

namespace fs = std::filesystem;
using quillex::TMainForm;

namespace {

// The main window started in a demo folder on a ready interface, so the window itself
// enables Download; every box is answered with OK and recorded.
class DemoWindow {
 public:
  DemoWindow() {
    watcher.onBox = [this](QMessageBox& box) { Grab(&box, QStringLiteral(".box%1.png").arg(watcher.boxes.size())); };
  }

  void ClickGetVersion() { quillex::test::StartedWindow::Press(form.Form().VersionBtn); }

  void ClickDownload() {
    quillex::test::StartedWindow::Press(form.Form().DownloadBtn);  // returns once the whole command has run
  }

  // Each box as "caption: text", in the order shown.
  QStringList Boxes() const {
    QStringList texts;
    for (const quillex::test::SeenBox& box : watcher.boxes) texts << box.caption + QStringLiteral(": ") + box.text;
    return texts;
  }

  void Grab(QWidget* widget, const QString& suffix) const {
    if (!grabPath.isEmpty()) widget->grab().save(grabPath + suffix);
  }

  quillex::test::DemoFolder demo;
  quillex::test::StartedWindow started{demo.path()};
  TMainForm& form = started.form;
  quillex::test::ModalWatcher watcher;
  const QString grabPath = QString::fromLocal8Bit(qgetenv("QUILLEX_GRAB_PNG"));
};

}  // namespace

class DownloadWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void downloadOnTheDemoTarget() {
    DemoWindow window;
    QStringList statusLines;
    auto* running = window.form.findChild<quillex::ToolRunningText*>(QStringLiteral("ToolRunning"));
    QVERIFY(running != nullptr);
    QObject::connect(running, &quillex::ToolRunningText::TextChanged, &window.form,
                     [&](const QString& message) {
                       statusLines << message;
                       if (message.startsWith(QStringLiteral("Running program_flash.bat"))) {
                         window.Grab(&window.form, QStringLiteral(".flash.png"));
                       }
                     });

    window.ClickDownload();

    const QString stored = QString::fromStdString((window.demo.path() / "Tool" / "prm_Quillex5.dat").string());
    QCOMPARE(window.Boxes(),
             (QStringList{
                 QStringLiteral("Information: Can't find ") + stored + QStringLiteral("\nTry to create it."),
                 QStringLiteral("Success: Upgrade complete. Current Version is TQ5481 1.7.5 Jan  9 2007 11:58:56"),
             }));
    QVERIFY(statusLines.contains(QStringLiteral("Running program_flash.bat\u2026 0 s")));
    const QString log = window.form.Form().UpgradeLogMemo->toPlainText();
    QVERIFY2(log.startsWith(QStringLiteral("-----------------------------------------------\n"
                                           "Start to upgrade 02-A7-3C-00-00-00\n"
                                           "Check the necessary files:\nOk.\n")),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("start to upgrade :\nOk.\nget target's version :\n"
                                         "TQ5481 1.7.5 Jan  9 2007 11:58:56\nOk.\n")),
             qPrintable(log));
    QVERIFY(!fs::exists(window.demo.path() / "Tool" / "prm_Quillex5.inf"));
    QVERIFY(!window.form.CommandRunning());
    window.Grab(&window.form, QString());
  }

  // What a trainer gets from the Demo entry: the user's demo folder copied from the
  // installed demo, its tool links pointing at the simulator, a Download there that
  // succeeds, and the caption and the job record saying all along that it was a demo.
  void downloadInADemoFolderMadeFromTheTemplate() {
    const quillex::test::DemoFolder installedDemo;
    const quillex::test::TempDir home;
    quillex::WorkPlaces places;
    places.currentDir = home.path();
    places.installedTemplate = places.demoTemplate = installedDemo.path();
    places.userWorkFolder = home.path() / "Quillex Upgrade";
    places.userDemoFolder = home.path() / ".local" / "share" / "quillex-upgrade" / "demo";
    places.lockFile = home.path() / ".local" / "share" / "quillex-upgrade" / "making-folders.lock";
    const quillex::WorkFolderChoice start = quillex::ChooseWorkFolder(quillex::WorkRequest{std::nullopt, true}, places);
    QVERIFY(start.madeDemoFolder);
    QCOMPARE(start.folder, *places.userDemoFolder);
    const fs::path demo = start.folder;

    quillex::test::StartedWindow started{demo};
    QVERIFY(started.form.windowTitle().endsWith(QStringLiteral(" (Demo: simulated targets)")));
    quillex::test::ModalWatcher watcher;
    quillex::test::StartedWindow::Press(started.form.Form().DownloadBtn);

    QCOMPARE(watcher.boxes.size(), std::size_t{2});
    QCOMPARE(watcher.boxes[1].text,
             QStringLiteral("Upgrade complete. Current Version is TQ5481 1.7.5 Jan  9 2007 11:58:56"));
    QVERIFY(fs::exists(demo / "Tool" / "prm_Quillex5.dat"));
    const auto rows = quillex::test::ReadCsv(quillex::test::ReadFile(demo / "Reports" / "jobs.csv"));
    QCOMPARE(rows.size(), std::size_t{2});
    const auto column = std::find(rows[0].begin(), rows[0].end(), "Demo") - rows[0].begin();
    QCOMPARE(rows[1][static_cast<std::size_t>(column)], std::string("yes"));
    // The template it was copied from is untouched: its target still runs the old firmware.
    QVERIFY(!fs::exists(installedDemo.path() / "Tool" / "prm_Quillex5.dat"));
    // And the work folder was never made: the demo is only ever chosen.
    QVERIFY(!fs::exists(*places.userWorkFolder));
  }

  // At a speed a person can follow, the flash's own lines drive the progress bar, and
  // the tool output view then lists every tool of the Download. The window shows the
  // latest line once a second, so the flash's ten steps take over four seconds here.
  void progressFollowsTheFlashAndTheOutputViewListsTheRun() {
    const QByteArray speed = qgetenv("QUILLEX_SIM_SPEED");
    qputenv("QUILLEX_SIM_SPEED", "1.5");
    DemoWindow window;
    auto* progress = window.form.findChild<QProgressBar*>(QStringLiteral("ToolProgress"));
    auto* status = window.form.findChild<quillex::ToolStatus*>(QStringLiteral("ToolStatus"));
    QVERIFY(progress != nullptr && status != nullptr);
    QList<int> values;
    QStringList lines;
    bool grabbed = false;
    QObject::connect(progress, &QProgressBar::valueChanged, &window.form, [&](int value) {
      if (status->Busy()) return;
      values << value;
      lines << status->Line();
      if (value >= 40 && !grabbed) {
        grabbed = true;
        // Once the new value is in place: the bar holds its repaints while it changes.
        QTimer::singleShot(0, &window.form, [&] { window.Grab(&window.form, QStringLiteral(".progress.png")); });
      }
    });

    window.ClickDownload();
    qputenv("QUILLEX_SIM_SPEED", speed);

    QCOMPARE(window.Boxes().size(), 2);
    QVERIFY2(values.size() >= 3, qPrintable(QStringLiteral("%1 steps seen").arg(values.size())));
    QVERIFY(std::is_sorted(values.begin(), values.end()));
    for (int i = 0; i < values.size(); ++i) QCOMPARE(lines[i], QStringLiteral("Programming %1%").arg(values[i]));

    QTest::mouseClick(window.form.findChild<QPushButton*>(QStringLiteral("ToolOutputBtn")), Qt::LeftButton);
    auto* view = window.form.findChild<quillex::ToolOutputView*>(QStringLiteral("ToolOutputView"));
    QVERIFY(view != nullptr && view->isVisible());
    auto* list = view->findChild<QListWidget*>(QStringLiteral("ToolRunList"));
    QStringList runs;
    for (int row = list->count() - 1; row >= 0; --row) {
      const QString item = list->item(row)->text();
      runs << item.section(QStringLiteral("   "), 1, 1) + QStringLiteral(" ") + item.section(QStringLiteral("   "), 3, 3);
    }
    QCOMPARE(runs, (QStringList{QStringLiteral("get_devinf.bat exit code 0"), QStringLiteral("read.exe exit code 0"),
                                QStringLiteral("program_flash.bat exit code 0"), QStringLiteral("version.bat exit code 0"),
                                QStringLiteral("get_device_type.bat exit code 0"),
                                QStringLiteral("get_devinf.bat exit code 0")}));
    QVERIFY(view->AllText().contains(QStringLiteral("Programming 60%")));
    QVERIFY(view->AllText().contains(QStringLiteral("Programming 100%")));
    window.Grab(view, QStringLiteral(".output.png"));
  }

  void invalidMacFieldStopsBeforeAnything() {
    DemoWindow window;
    window.form.Form().Amac6->setText(QStringLiteral("0"));

    window.ClickDownload();

    QCOMPARE(window.Boxes(), QStringList{QStringLiteral("Error: Invalid MAC Address")});
    QVERIFY(window.form.Form().UpgradeLogMemo->toPlainText().isEmpty());
    QVERIFY(!fs::exists(window.demo.path() / "Tool" / "prm_Quillex5.dat"));
    QVERIFY(fs::exists(window.demo.path() / "Tool" / "prm_Quillex5.inf"));
    QVERIFY(!fs::exists(window.demo.path() / "Kernel" / "get_devinf.tmp"));
  }

  // Get Version, then Download of the same target: two records, the second knowing the
  // version the first one read.
  void jobRecordsOfTheWindow() {
    DemoWindow window;
    window.ClickGetVersion();
    window.ClickDownload();

    const auto rows =
        quillex::test::ReadCsv(quillex::test::ReadFile(window.demo.path() / "Reports" / "jobs.csv"));
    QCOMPARE(rows.size(), std::size_t{3});
    const std::string old = "1.7.1 Mar 30 2006 06:31:26";
    const std::string current = "TQ5481 1.7.5 Jan  9 2007 11:58:56";
    using Row = quillex::test::CsvRow;
    QCOMPARE(Row(rows[1].begin() + 2, rows[1].begin() + 11),
             (Row{"window", "Get Version", window.form.Context().Interfaces[0].Description, "192.0.2.2",
                  "02-A7-3C-00-00-00", "", old,
                  "dev=Quillex5 mac=02:A7:3C:00:00:00 hw=Phone 4-20 #1.0 pin=4 lines=1 role=master", "ok"}));
    const std::string devinf = "dev=Quillex5 mac=02:A7:3C:00:00:00 hw=Phone 4-20 #1.0 pin=4 lines=1 role=master";
    QCOMPARE(Row(rows[2].begin() + 2, rows[2].begin() + 14),
             (Row{"window", "Download", window.form.Context().Interfaces[0].Description, "192.0.2.2",
                  "02-A7-3C-00-00-00", old, current, devinf, "ok", "Upgrade complete. Current Version is " + current,
                  devinf, "no"}));
    // The demo folder's Kernel is the simulator's: both records say so.
    const auto demo = std::find(rows[0].begin(), rows[0].end(), "Demo") - rows[0].begin();
    for (const std::size_t row : {1u, 2u}) QCOMPARE(rows[row][static_cast<std::size_t>(demo)], std::string("yes"));
  }

  // A record that jobs.csv cannot take is kept aside and said in the status bar, once per
  // record, never in a box after the command's own; the next record that gets in brings it.
  void aRecordKeptAsideIsANoteNotABox() {
    DemoWindow window;
    const fs::path home = window.demo.path() / "home";
    fs::create_directories(home);
    quillex::test::SetUserFolder(home);
    quillex::test::WriteFile(window.demo.path() / "Reports", "not a folder");
    window.ClickGetVersion();
    const QString brief = window.form.statusBar()->currentMessage();
    const QString note = window.form.statusBar()->toolTip();
    window.Grab(&window.form, QStringLiteral(".note.png"));
    window.ClickGetVersion();

    const QStringList boxes = window.Boxes();
    QCOMPARE(boxes.size(), 2);
    QVERIFY2(boxes[1].startsWith(QStringLiteral("Success: Current Version is ")), qPrintable(boxes[1]));
    QCOMPARE(brief, QStringLiteral("Job record kept aside"));
    QVERIFY2(note.startsWith(QStringLiteral("The job record of this Get Version is not in ")), qPrintable(note));
    QVERIFY2(note.contains(QStringLiteral("quillex-jobs-")), qPrintable(note));

    fs::remove(window.demo.path() / "Reports");
    window.ClickGetVersion();
    QCOMPARE(window.form.statusBar()->currentMessage(), QString());
    QCOMPARE(window.form.statusBar()->toolTip(), QString());
    QCOMPARE(quillex::test::ReadCsv(quillex::test::ReadFile(window.demo.path() / "Reports" / "jobs.csv")).size(),
             std::size_t{4});
  }

  // Another program holds the folder: the button does what it does while a command runs
  // (nothing), and a box names the other program. Once it has let go, the command runs.
  void aSecondProgramInTheFolderIsToldAndRunsNothing() {
    DemoWindow window;
    std::string heldBy;
    auto other = quillex::FolderLock::TryTake(window.demo.path(), heldBy);
    QVERIFY(other && other->held());
    const auto listing = [&] {
      std::vector<fs::path> names;
      for (const auto& entry : fs::recursive_directory_iterator(window.demo.path())) names.push_back(entry.path());
      std::sort(names.begin(), names.end());
      return names;
    };
    const auto before = listing();
    window.ClickDownload();
    QCOMPARE(window.Boxes().size(), 1);
    QVERIFY2(window.Boxes()[0].startsWith(
                 QStringLiteral("Warning: Another program is running a command in this folder (")),
             qPrintable(window.Boxes()[0]));
    QVERIFY2(window.Boxes()[0].contains(QStringLiteral(", process ")), qPrintable(window.Boxes()[0]));
    QVERIFY(listing() == before);  // no tool ran, no file was made or removed
    QVERIFY(window.form.Form().DownloadBtn->isEnabled());

    other.reset();
    window.ClickGetVersion();
    QVERIFY2(window.Boxes().last().startsWith(QStringLiteral("Success: Current Version is ")),
             qPrintable(window.Boxes().last()));
  }

  // A lock file that is no lock (here a folder in its place): the click runs nothing, and
  // an error box names the file and why.
  void aFolderWhoseLockCannotBeHeldRunsNothing() {
    DemoWindow window;
    const fs::path lock = quillex::FolderLock::FilePath(window.demo.path());
    fs::remove(lock);
    fs::create_directory(lock);
    window.ClickGetVersion();
    QCOMPARE(window.Boxes().size(), 1);
    const QString expected =
        QStringLiteral("Error: Can't lock ") + QString::fromStdString(quillex::PathText(lock)) + QStringLiteral(": ");
    QVERIFY2(window.Boxes()[0].startsWith(expected), qPrintable(window.Boxes()[0]));
    QVERIFY(!fs::exists(window.demo.path() / "Kernel" / "verinfo.txt"));
    QVERIFY(window.form.Form().VersionBtn->isEnabled());
  }
};

QTEST_MAIN(DownloadWindowTest)
#include "DownloadWindowTest.moc"
