#include "app/StartFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ostream>
#include <system_error>
#include <vector>

#include "app/MainForm.h"
#include "core/BuildInfo.h"
#include "ui_MainForm.h"

namespace quillex {

namespace fs = std::filesystem;

namespace {

bool HoldsKernel(const fs::path& dir) {
  std::error_code error;
  return fs::is_directory(dir / "Kernel", error);
}

void CopyTree(const fs::path& from, const fs::path& to) {
  fs::create_directory(to);
  for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
    const fs::path target = to / entry.path().filename();
    if (entry.is_symlink()) {
      std::error_code unresolved;
      const fs::path resolved = fs::canonical(entry.path(), unresolved);
      if (unresolved) {
        fs::copy_symlink(entry.path(), target);
      } else {
        fs::create_symlink(resolved, target);
      }
    } else if (entry.is_directory()) {
      CopyTree(entry.path(), target);
    } else {
      fs::copy_file(entry.path(), target);
    }
  }
}

QString FromPath(const fs::path& path) { return QString::fromStdU16String(path.generic_u16string()); }

fs::path ToPath(const QString& text) { return fs::path(text.toStdU16String()); }

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

bool MakeUserFolder(const fs::path& userFolder, const fs::path& templateDir) {
  fs::create_directories(userFolder);
  std::vector<fs::path> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(templateDir)) entries.push_back(entry.path().filename());
  // Kernel last: a folder that holds Kernel counts as made.
  std::stable_partition(entries.begin(), entries.end(), [](const fs::path& name) { return name != "Kernel"; });

  bool madeKernel = false;
  for (const fs::path& name : entries) {
    const fs::path target = userFolder / name;
    if (fs::exists(fs::symlink_status(target))) continue;
    fs::path partial = target;
    partial += ".partial";
    fs::remove_all(partial);  // left by a start that was cut short
    if (fs::is_directory(templateDir / name) && !fs::is_symlink(templateDir / name)) {
      CopyTree(templateDir / name, partial);
    } else {
      fs::copy(templateDir / name, partial, fs::copy_options::copy_symlinks);
    }
    fs::rename(partial, target);
    madeKernel = madeKernel || name == "Kernel";
  }
  return madeKernel;
}

StartFolder ChooseStartFolder(const fs::path& currentDir, const std::optional<fs::path>& givenFolder,
                              const fs::path& userFolder, const fs::path& templateDir) {
  StartFolder start;
  start.folder = currentDir;
  if (givenFolder) {
    std::error_code error;
    const fs::path folder = fs::canonical(currentDir / *givenFolder, error);
    if (error || !fs::is_directory(folder, error)) {
      start.problem = "Can't find the folder \"" + givenFolder->string() + "\" given with --folder.";
      start.usable = false;
      return start;
    }
    start.folder = folder;
    return start;
  }
  std::error_code error;
  if (HoldsKernel(currentDir) || !fs::is_directory(templateDir, error)) return start;

  try {
    start.made = MakeUserFolder(userFolder, templateDir);
    start.folder = userFolder;
    start.templateDir = templateDir;
  } catch (const fs::filesystem_error& failure) {
    start.made = false;
    start.problem = "Can't make the folder \"" + userFolder.string() + "\": " + failure.what() +
                    "\nThe utility works in the current folder instead.";
  }
  return start;
}

std::optional<StartFolder> StartFolderFromCommandLine() {
  QCoreApplication::setApplicationVersion(FromView(ProgramVersion));
  QCommandLineParser parser;
  parser.setApplicationDescription(FromView(ProgramTitle));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption folderOption(
      QStringLiteral("folder"), QStringLiteral("Work in DIR, the folder that holds Kernel and Tool."),
      QStringLiteral("DIR"));
  const QCommandLineOption selfCheckOption(
      QStringLiteral("self-check"),
      QStringLiteral("Print the folder and the interfaces the window would show, and end."));
  parser.addOption(folderOption);
  parser.addOption(selfCheckOption);
  parser.process(*QCoreApplication::instance());  // ends the program on --help, --version or a wrong option

  std::optional<fs::path> given;
  if (parser.isSet(folderOption)) given = ToPath(parser.value(folderOption));
  // Installed as <prefix>/bin/quillex-upgrade with the template in <prefix>/share.
  const fs::path templateDir =
      ToPath(QCoreApplication::applicationDirPath()) / ".." / "share" / "quillex-upgrade" / "demo";
  const fs::path userFolder =
      ToPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) / "quillex-upgrade";

  StartFolder start = ChooseStartFolder(fs::current_path(), given, userFolder, templateDir.lexically_normal());
  start.selfCheck = parser.isSet(selfCheckOption);
  if (!start.problem.empty()) {
    if (start.selfCheck) {
      std::fprintf(stderr, "%s\n", start.problem.c_str());
    } else {
      QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QString::fromStdString(start.problem),
                      QMessageBox::Ok);
      box.setTextFormat(Qt::PlainText);
      box.exec();
    }
  }
  if (!start.usable) return std::nullopt;
  return start;
}

namespace {

QString MadeFolderNotice(const StartFolder& start) {
  return QStringLiteral("A folder of your own has been made for the utility:\n%1\n\n"
                        "Its Kernel folder holds a simulated tool set that answers like a small "
                        "network of targets, and Tool a sample parameter file.\n\n"
                        "To work in another folder, start the utility in it or with --folder DIR.")
      .arg(QDir::toNativeSeparators(FromPath(start.folder)));
}

}  // namespace

void AnnounceStartFolder(QWidget* window, const StartFolder& start) {
  if (!start.made) return;
  QTimer::singleShot(0, window, [window, text = MadeFolderNotice(start)] {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Ok, window);
    box.setObjectName(QStringLiteral("StartFolderNotice"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
  });
}

int PrintSelfCheck(TMainForm& window, const StartFolder& start, std::ostream& out) {
  out << "folder: " << start.folder.string() << '\n';
  if (start.made) out << "made from: " << start.templateDir.string() << '\n';
  const QComboBox* list = window.Form().IFSelectUpgrade;
  out << "interfaces: " << list->count() << '\n';
  for (int i = 0; i < list->count(); ++i) out << "  " << list->itemText(i).toStdString() << '\n';
  out << "status: " << window.Form().IFStatusUpgrade->text().toStdString() << '\n';
  return 0;
}

}  // namespace quillex
