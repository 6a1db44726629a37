// The folder the utility starts in: the current one when it holds Kernel, --folder, or
// the user's own folder made from the installed demo template.
#include <QImage>
#include <QMainWindow>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <optional>

#include "ModalWatcher.h"
#include "app/AppIcon.h"
#include "app/MainForm.h"
#include "app/StartFolder.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using quillex::ChooseStartFolder;
using quillex::MakeUserFolder;
using quillex::StartFolder;
using quillex::test::TempDir;

namespace {

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A template laid out like the installed one: a program in bin/ and the demo folder in
// share/, whose Kernel tools are relative links to that program.
struct Installed {
  TempDir root;
  fs::path program() const { return root.path() / "bin" / "tool-program"; }
  fs::path demo() const { return root.path() / "share" / "demo"; }
  Installed() {
    Write(program(), "program");
    Write(demo() / "Kernel" / "network.json", "template network");
#ifdef _WIN32
    Write(demo() / "Kernel" / "read.exe", "program");  // a Windows Kernel holds copies
#else
    fs::create_symlink("../../../bin/tool-program", demo() / "Kernel" / "read.exe");
#endif
    Write(demo() / "Tool" / "prm_Quillex5.inf", "model=Quillex5\n");
  }
};

}  // namespace

class StartFolderTest : public QObject {
  Q_OBJECT

 private slots:
  void whereItStarts_data() {
    QTest::addColumn<bool>("cwdHoldsKernel");
    QTest::addColumn<bool>("templateInstalled");
    QTest::addColumn<QString>("expected");  // "cwd" or "user"
    QTest::addColumn<bool>("made");
    QTest::newRow("in a Kernel folder, as always") << true << true << "cwd" << false;
    QTest::newRow("installed, started elsewhere") << false << true << "user" << true;
    QTest::newRow("build tree, started elsewhere") << false << false << "cwd" << false;
  }
  void whereItStarts() {
    QFETCH(bool, cwdHoldsKernel);
    QFETCH(bool, templateInstalled);
    QFETCH(QString, expected);
    QFETCH(bool, made);
    Installed installed;
    TempDir cwd, home;
    if (cwdHoldsKernel) fs::create_directory(cwd.path() / "Kernel");
    const fs::path user = home.path() / ".local" / "share" / "quillex-upgrade";
    const fs::path templateDir = templateInstalled ? installed.demo() : home.path() / "none";

    const StartFolder start = ChooseStartFolder(cwd.path(), std::nullopt, user, templateDir);
    QVERIFY(start.usable);
    QVERIFY(start.problem.empty());
    QCOMPARE(start.folder, expected == "cwd" ? cwd.path() : user);
    QCOMPARE(start.made, made);
    QCOMPARE(fs::exists(user), expected == "user");
  }

  void userFolderIsACopyWithWorkingLinksAndIsMadeOnce() {
#ifdef _WIN32
    QSKIP("the installed template with its linked tools is the Linux package's; Windows starts in its install folder");
#endif
    Installed installed;
    TempDir cwd, home;
    const fs::path user = home.path() / "data" / "quillex-upgrade";

    const StartFolder first = ChooseStartFolder(cwd.path(), std::nullopt, user, installed.demo());
    QVERIFY(first.made);
    QCOMPARE(first.templateDir, installed.demo());
    QCOMPARE(Read(user / "Tool" / "prm_Quillex5.inf"), std::string("model=Quillex5\n"));
    const fs::path tool = user / "Kernel" / "read.exe";
    QVERIFY(fs::is_symlink(tool));  // the tool must see its own Kernel folder beside the link
    QVERIFY(fs::equivalent(tool, installed.program()));

    // The demo runs change the user's copy; the next start keeps it and says nothing.
    Write(user / "Kernel" / "network.json", "flashed network");
    const StartFolder second = ChooseStartFolder(cwd.path(), std::nullopt, user, installed.demo());
    QVERIFY(!second.made);
    QCOMPARE(second.folder, user);
    QCOMPARE(Read(user / "Kernel" / "network.json"), std::string("flashed network"));
  }

  void interruptedCopyIsFinishedWithoutTouchingWhatIsThere() {
    Installed installed;
    TempDir home;
    const fs::path user = home.path() / "quillex-upgrade";
    Write(user / "Kernel.partial" / "half", "left by a start that was cut short");
    Write(user / "Tool" / "prm_Quillex5.dat", "the user's stored parameters");

    QVERIFY(MakeUserFolder(user, installed.demo()));
    QVERIFY(!fs::exists(user / "Kernel.partial"));
    QVERIFY(!fs::exists(user / "Kernel" / "half"));
    QCOMPARE(Read(user / "Kernel" / "network.json"), std::string("template network"));
    QCOMPARE(Read(user / "Tool" / "prm_Quillex5.dat"), std::string("the user's stored parameters"));
    QVERIFY(!fs::exists(user / "Tool" / "prm_Quillex5.inf"));
  }

  void folderArgument() {
    Installed installed;
    TempDir cwd, home;
    fs::create_directory(cwd.path() / "Kernel");
    fs::create_directories(cwd.path() / "class" / "Kernel");
    const fs::path user = home.path() / "quillex-upgrade";

    // Named outright, it wins over the current folder, and a relative name is made whole.
    const StartFolder given = ChooseStartFolder(cwd.path(), fs::path("class"), user, installed.demo());
    QVERIFY(given.usable);
    QCOMPARE(given.folder, fs::canonical(cwd.path() / "class"));
    QVERIFY(!given.made);
    QVERIFY(!fs::exists(user));

    Write(cwd.path() / "Kernel" / "file", "not a folder");
    for (const fs::path& wrong : {cwd.path() / "missing", cwd.path() / "Kernel" / "file"}) {
      const StartFolder refused = ChooseStartFolder(cwd.path(), wrong, user, installed.demo());
      QVERIFY(!refused.usable);
      QVERIFY2(refused.problem.find(wrong.string()) != std::string::npos, refused.problem.c_str());
      QVERIFY(refused.problem.find("--folder") != std::string::npos);
    }
  }

  void userFolderThatCannotBeMadeFallsBackToTheCurrentFolder() {
    Installed installed;
    TempDir cwd, home;
    Write(home.path() / "data", "a file where the data folder should be");
    const fs::path user = home.path() / "data" / "quillex-upgrade";

    const StartFolder start = ChooseStartFolder(cwd.path(), std::nullopt, user, installed.demo());
    QVERIFY(start.usable);
    QVERIFY(!start.made);
    QCOMPARE(start.folder, cwd.path());
    QVERIFY2(start.problem.find(user.string()) != std::string::npos, start.problem.c_str());
  }

  void windowWorksInTheChosenFolderAndAnnouncesAMadeOne() {
    TempDir folder;
    quillex::NoNetworkPort network;
    quillex::TMainForm form(network, folder.path());
    QCOMPARE(form.Context().AppDir, folder.path());
    QCOMPARE(form.Context().KernelDir(), folder.path() / "Kernel");

    StartFolder start;
    start.folder = folder.path();
    quillex::test::ModalWatcher watcher;
    quillex::AnnounceStartFolder(&form, start);  // not made just now: no box
    QTest::qWait(100);
    QVERIFY(watcher.boxes.empty());

    start.made = true;
    quillex::AnnounceStartFolder(&form, start);
    QTRY_COMPARE(watcher.boxes.size(), std::size_t{1});
    QCOMPARE(watcher.boxes[0].caption, QStringLiteral("Information"));
    QCOMPARE(watcher.boxes[0].icon, QMessageBox::Information);
    QVERIFY(watcher.boxes[0].text.contains(QDir::toNativeSeparators(QString::fromStdString(folder.path().string()))));
  }

  void iconComesInEverySize() {
    const QIcon icon = quillex::AppIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
      const QImage image(QStringLiteral(":/icons/quillex-upgrade-%1.png").arg(size));
      QCOMPARE(image.size(), QSize(size, size));
      QVERIFY(sizes.contains(QSize(size, size)));
    }
  }
};

QTEST_MAIN(StartFolderTest)
#include "StartFolderTest.moc"
