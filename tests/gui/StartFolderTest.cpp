// The window's start: its command line (unknown options ignored), the box about a work
// folder made just now, and the demo mark on the caption and the status bar.
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <optional>

#include "ModalWatcher.h"
#include "app/AppIcon.h"
#include "app/MainForm.h"
#include "app/StartFolder.h"
#include "core/DemoMark.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using quillex::StartFolder;
using quillex::test::TempDir;

namespace {

// Puts text into file, making the folders above it first because a stream does not create them.
// Binary mode keeps the bytes as given on every platform. The stream is a temporary, so the file
// is flushed and closed before the function returns, and a window made next reads the full
// content. A file already there is replaced.
void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace

// Tests argument reading on its own, and the window against small work folders built on disk. What
// the window makes of a folder depends on the files under Kernel, so each demo case differs only
// in which of them exist and what they hold.
class StartFolderTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test pairs this with commandLine by name and runs that once for each row. The program's
  // name comes first in each list, as in an application's own argument list.
  void commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("folder");  // empty: none given
    QTest::addColumn<bool>("demo");
    QTest::addColumn<bool>("problem");
    const QString program = QStringLiteral("quillex-upgrade");
    QTest::newRow("nothing") << QStringList{program} << QString() << false << false;
    QTest::newRow("unknown option ignored") << QStringList{program, "-x"} << QString() << false << false;
    // Unknown options stand before and after the known one, so this row fails if skipping one also
    // swallows --folder or its value.
    QTest::newRow("unknown long option with the known ones")
        << QStringList{program, "--bogus=1", "--folder", "class", "-q"} << "class" << false << false;
    QTest::newRow("--demo") << QStringList{program, "--demo", "--whatever"} << QString() << true << false;
    // With nothing after --folder there is no folder to use, and this is the one row that must
    // report a problem.
    QTest::newRow("--folder without its folder") << QStringList{program, "--folder"} << QString() << false << true;
  }
  void commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    QFETCH(bool, demo);
    QFETCH(bool, problem);
    const quillex::WindowArguments read = quillex::ReadWindowArguments(arguments);
    // An empty folder column means that none was given, so the optional must then be unset. It is
    // dereferenced only in the other case.
    QCOMPARE(read.request.folder.has_value(), !folder.isEmpty());
    if (!folder.isEmpty()) QCOMPARE(*read.request.folder, fs::path(folder.toStdString()));
    QCOMPARE(read.request.demo, demo);
    // Only the presence of a problem is compared, which leaves its wording free to change.
    QCOMPARE(!read.problem.empty(), problem);
  }

  void demoMarkOnCaptionAndStatusBar() {
    TempDir demo, real;
    Write(demo.path() / "Kernel" / "simulated-targets.txt", "simulated");
    // Plain text holding the identity string is enough for the file to count as the simulator's
    // tool. This folder has both the mark and the simulator; the other one has neither.
    Write(demo.path() / "Kernel" / "read.exe", "simulator " + std::string(quillex::SimulatorIdentity));
    Write(real.path() / "Kernel" / "version.bat", "a real tool set, unmarked");
    // Made before the windows that are given it, so it outlives them.
    quillex::NoNetworkPort network;
    for (const bool marked : {true, false}) {
      quillex::TMainForm form(network, marked ? demo.path() : real.path());
      const QString caption = quillex::MainWindowCaption();
      QCOMPARE(form.windowTitle(), marked ? caption + QStringLiteral(" (Demo: simulated targets)") : caption);
      const auto* notice = form.statusBar()->findChild<QLabel*>(QStringLiteral("DemoNotice"));
      // The unmarked pass expects no label at all, not a hidden one. The pointer is therefore used
      // only in the marked branch.
      QCOMPARE(notice != nullptr, marked);
      if (marked) {
        // The width means something only after the window has been shown and laid out.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(notice->isVisible());
        QVERIFY(notice->width() >= notice->sizeHint().width());  // shown whole, not squeezed
        QCOMPARE(notice->text(), QStringLiteral("Demo"));
        QVERIFY(notice->toolTip().contains(QStringLiteral("simulated")));
      }
    }
  }

  // A mark without the simulator's tools is no demo, and the simulator without its mark
  // still is one; either way the status bar says that they disagree.
  void demoMismatchIsSaidInTheStatusBar() {
    quillex::NoNetworkPort network;
    // False builds a mark beside a foreign tool, true builds the simulator without a mark.
    for (const bool simulator : {false, true}) {
      TempDir folder;
      if (simulator) {
        Write(folder.path() / "Kernel" / "read.exe", "simulator " + std::string(quillex::SimulatorIdentity));
      } else {
        Write(folder.path() / "Kernel" / "read.exe", "a real probe tool");
        Write(folder.path() / "Kernel" / "simulated-targets.txt", "simulated");
      }
      quillex::TMainForm form(network, folder.path());
      // The caption follows the tools and not the mark: it says Demo exactly when the simulator is
      // there.
      QCOMPARE(form.windowTitle().contains(QStringLiteral("(Demo: simulated targets)")), simulator);
      const auto* mismatch = form.statusBar()->findChild<QLabel*>(QStringLiteral("DemoNotice"));
      QVERIFY(mismatch != nullptr);
      QCOMPARE(mismatch->text(), QStringLiteral("Demo mismatch"));
      QVERIFY(mismatch->toolTip().contains(simulator ? QStringLiteral("mark is missing")
                                                     : QStringLiteral("tools are not the simulator's")));
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      QVERIFY(mismatch->width() >= mismatch->sizeHint().width());  // a warning is never cut
    }
  }

  // Before each command the folder is looked at again: a Kernel that others can change
  // now is said once, not again while nothing changes.
  void aFolderThatChangesHandsIsSaidBeforeTheNextCommand() {
#ifdef Q_OS_WIN
    QSKIP("POSIX permissions");
#else
    TempDir folder;
    fs::create_directories(folder.path() / "Kernel");
    // Set explicitly, because the permissions of a new directory depend on the umask of whoever
    // runs the test.
    fs::permissions(folder.path() / "Kernel", fs::perms(0755));
    QMainWindow window;
    // A plain main window is enough here. The mark is shown first, and the look right after it
    // must find nothing to tell.
    quillex::ShowDemoMark(window, folder.path());
    QCOMPARE(quillex::FolderTrustChanged(window, folder.path()), std::optional<std::string>());
    // Going from 0755 to 0777 adds write permission for the group and for everyone else.
    fs::permissions(folder.path() / "Kernel", fs::perms(0777));
    const auto warning = quillex::FolderTrustChanged(window, folder.path());
    QVERIFY(warning.has_value());
    QVERIFY(warning->find("may be changed by every user") != std::string::npos);
    // Same arguments and same folder as the call before, yet no warning now: the last state seen
    // is remembered between calls, and that call has already updated it.
    QCOMPARE(quillex::FolderTrustChanged(window, folder.path()), std::optional<std::string>());
#endif
  }

  void windowWorksInTheChosenFolderAndAnnouncesAMadeOne() {
    TempDir folder;
    quillex::NoNetworkPort network;
    quillex::TMainForm form(network, folder.path());
    // The folder comes from the constructor argument here, not from the current directory.
    QCOMPARE(form.Context().AppDir, folder.path());
    QCOMPARE(form.Context().KernelDir(), folder.path() / "Kernel");

    StartFolder start;
    start.folder = folder.path();
    quillex::test::ModalWatcher watcher;
    quillex::AnnounceStartFolder(&form, start);  // not made just now: no box
    QCoreApplication::processEvents();  // a box would have been posted for now
    QVERIFY(watcher.boxes.empty());

    start.madeWorkFolder = true;
    quillex::AnnounceStartFolder(&form, start);
    // Polled, because the watcher looks for a box every 10 ms and records it from a later event,
    // so nothing need be there when the call returns.
    QTRY_COMPARE(watcher.boxes.size(), std::size_t{1});
    QCOMPARE(watcher.boxes[0].caption, QStringLiteral("Information"));
    QCOMPARE(watcher.boxes[0].icon, QMessageBox::Information);
    // The box is expected to show the path with the platform's own separators, so the expected
    // text is converted in the same way.
    QVERIFY(watcher.boxes[0].text.contains(QDir::toNativeSeparators(QString::fromStdString(folder.path().string()))));
  }

  void iconComesInEverySize() {
    const QIcon icon = quillex::AppIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
      // An image that cannot be loaded has size 0 x 0, so a missing resource fails the next check.
      // For 16 the name becomes quillex-upgrade-16.png, which must be 16 x 16 and also be among
      // the sizes the icon offers.
      const QImage image(QStringLiteral(":/icons/quillex-upgrade-%1.png").arg(size));
      QCOMPARE(image.size(), QSize(size, size));
      QVERIFY(sizes.contains(QSize(size, size)));
    }
  }
};

QTEST_MAIN(StartFolderTest)
#include "StartFolderTest.moc"
