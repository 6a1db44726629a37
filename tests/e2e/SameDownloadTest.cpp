// The window and the command line run the same Download: on two fresh demo folders of the
// simulated tool set, a window Download and a `quillex-cli download` of the same target
// call the same tools with the same arguments, in the same folder, in the same order,
// and log the same lines.
#include <QTest>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DemoFolder.h"
#include "app/MainForm.h"
#include "cli/Cli.h"
#include "core/PathText.h"
#include "gui/ModalWatcher.h"
#include "gui/StartedWindow.h"
#include "support/FakeNetworkPort.h"
#include "ui_MainForm.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

// Puts a wrapper in place of every Kernel tool that notes its name, its working folder
// (relative to the demo folder) and its argument words in calls.txt beside Kernel, then
// runs the simulator under the tool's name as before.
void NoteToolCalls(const quillex::test::DemoFolder& demo) {
  const fs::path kernel = demo.path() / "Kernel";
  for (const auto& entry : fs::directory_iterator(kernel)) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".bat") && !name.ends_with(".exe")) continue;
    fs::remove(entry.path());
    quillex::test::WriteScript(entry.path(),
                               "#!/bin/bash\n"
                               "here=$(pwd)\n"
                               "echo \"$(basename \"$0\") in ${here#" + demo.path().string() + "} [$*]\" >> \"" +
                                   (demo.path() / "calls.txt").string() + "\"\n"
                                   "exec -a \"$0\" \"" QUILLEX_SIM "\" \"$@\"\n");
  }
}

Lines FileLines(const fs::path& file) {
  Lines lines;
  std::istringstream text(quillex::test::ReadFile(file));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

std::string Joined(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

Lines PaneLines(const QString& text) {
  Lines lines;
  std::istringstream stream(text.toStdString());
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

}  // namespace

class SameDownloadTest : public QObject {
  Q_OBJECT

 private slots:
  void windowAndCommandLineRunTheSameTools() {
    // The window, on its default target 02-A7-3C-00-00-00.
    quillex::test::DemoFolder windowDemo;
    NoteToolCalls(windowDemo);
    Lines windowLog;
    {
      quillex::test::StartedWindow started{windowDemo.path()};
      quillex::test::ModalWatcher watcher;
      quillex::test::StartedWindow::Press(started.form.Form().DownloadBtn);
      QCOMPARE(watcher.boxes.back().text,
               QStringLiteral("Upgrade complete. Current Version is TQ5481 1.7.5 Jan  9 2007 11:58:56"));
      windowLog = PaneLines(started.form.Form().UpgradeLogMemo->toPlainText());
    }

    // The command line, on the same target over an interface with the same address.
    quillex::test::DemoFolder cliDemo;
    NoteToolCalls(cliDemo);
    quillex::test::FakeNetworkPort network;
    network.AddDevice("sim0", "Simulated HPNA adapter", "192.0.2.2");
    network.SetAdapter("sim0", false, "192.0.2.2");
    const std::string folder = quillex::PathText(cliDemo.path());
    const char* argv[] = {"quillex-cli", "--folder", folder.c_str(), "--json", "--no-input", "download",
                          "--interface", "sim0", "--mac", "02-A7-3C-00-00-00"};
    std::ostringstream out, err;
    QCOMPARE(quillex::cli::RunCli(static_cast<int>(std::size(argv)), argv, out, err, network), 0);
    Lines cliLog;
    std::istringstream records(out.str());
    for (std::string record; std::getline(records, record);) {
      const auto json = nlohmann::json::parse(record);
      if (json["type"] != "log") continue;
      // The pane shows a line that ends in a line feed (the device information's)
      // without it.
      std::string line = json["line"].get<std::string>();
      if (line.ends_with('\n')) line.pop_back();
      cliLog.push_back(line);
    }

    const Lines windowCalls = FileLines(windowDemo.path() / "calls.txt");
    QVERIFY(!windowCalls.empty());
    QVERIFY2(windowCalls.front().starts_with("get_devinf.bat in /Kernel [192.0.2.2 02-A7-3C-00-00-00]"),
             windowCalls.front().c_str());
    QCOMPARE(FileLines(cliDemo.path() / "calls.txt"), windowCalls);
    QVERIFY(!windowLog.empty());
    QVERIFY2(cliLog == windowLog, ("window:\n" + Joined(windowLog) + "command line:\n" + Joined(cliLog)).c_str());
  }
};

QTEST_MAIN(SameDownloadTest)
#include "SameDownloadTest.moc"
