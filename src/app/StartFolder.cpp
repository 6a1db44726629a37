/*
 * Turns the command line into the folder the window works in and tells the person what that choice
 * met. ReadWindowArguments gives a request, ChooseWorkFolder answers it, and the answer's texts go
 * to boxes, or to standard error for a self-check. Once a window exists, other functions here mark
 * it as a demo, announce a new work folder and print what it shows. ShowDemoMark and
 * FolderTrustChanged share one property on the window, the last trust warning: the first sets it
 * at the start, the second compares with it later.
 */
#include "app/StartFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <cstdio>
#include <ostream>

#include "app/MainForm.h"
#include "app/StatusArea.h"
#include "core/BuildInfo.h"
#include "core/DemoMark.h"
#include "core/PathText.h"
#include "core/TerminalText.h"
#include "ui_MainForm.h"

namespace quillex {

namespace fs = std::filesystem;

namespace {

// Goes through UTF-16, so the conversion does not depend on an 8-bit encoding chosen by Qt.
fs::path ToPath(const QString& text) { return fs::path(text.toStdU16String()); }

// The length is passed along because a string_view need not end in a null character.
QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The box has no parent, as it is shown before there is a window. Plain text keeps a path or
// message holding `<` or `&` from being read as markup.
void ShowBox(QMessageBox::Icon icon, const QString& caption, const std::string& text) {
  QMessageBox box(icon, caption, QString::fromStdString(text), QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace

WindowArguments ReadWindowArguments(const QStringList& arguments) {
  // Set before parsing, since showVersion prints the application's version.
  QCoreApplication::setApplicationVersion(FromView(ProgramVersion));
  QCommandLineParser parser;
  parser.setApplicationDescription(FromView(ProgramTitle));
  const QCommandLineOption helpOption = parser.addHelpOption();
  const QCommandLineOption versionOption = parser.addVersionOption();
  const QCommandLineOption folderOption(
      QStringLiteral("folder"), QStringLiteral("Work in DIR, the folder that holds Kernel and Tool."),
      QStringLiteral("DIR"));
  const QCommandLineOption demoOption(
      QStringLiteral("demo"), QStringLiteral("Work in your demo folder, whose simulated tool set answers for "
                                             "simulated targets."));
  const QCommandLineOption selfCheckOption(
      QStringLiteral("self-check"),
      QStringLiteral("Print the folder and the interfaces the window would show, and end."));
  parser.addOption(folderOption);
  parser.addOption(demoOption);
  parser.addOption(selfCheckOption);

  WindowArguments read;
  // Parsed, not processed: an unknown option is no reason to refuse the window.
  if (!parser.parse(arguments) && parser.unknownOptionNames().isEmpty()) read.problem = parser.errorText().toStdString();
  // showHelp and showVersion end the process, so the lines below run only for a start that goes
  // on. help-all is asked for by name because addHelpOption returns only the -h/--help option.
  if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) parser.showHelp(0);
  if (parser.isSet(versionOption)) parser.showVersion();
  if (parser.isSet(folderOption) && read.problem.empty()) read.request.folder = ToPath(parser.value(folderOption));
  read.request.demo = parser.isSet(demoOption);
  read.selfCheck = parser.isSet(selfCheckOption);
  return read;
}

// A command line problem skips the choice of a folder altogether and makes the start unusable.
// Otherwise ChooseWorkFolder settles whether it is usable. The texts are shown first and the
// result is decided last, so an empty return has already been explained if there was a problem
// text.
std::optional<StartFolder> StartFolderFromCommandLine() {
  const WindowArguments arguments = ReadWindowArguments(QCoreApplication::arguments());
  StartFolder start;
  start.selfCheck = arguments.selfCheck;
  if (!arguments.problem.empty()) {
    start.problem = arguments.problem;
    start.usable = false;
  } else {
    // Assigns the base part only, so the selfCheck flag set above survives.
    static_cast<WorkFolderChoice&>(start) = ChooseWorkFolder(arguments.request, SystemWorkPlaces(fs::current_path()));
  }
  // A self-check must not wait for a click, and its standard output is for the report, so both
  // texts go to standard error.
  if (start.selfCheck) {
    if (!start.problem.empty()) std::fprintf(stderr, "%s\n", TerminalSafe(start.problem).c_str());
    if (!start.untrusted.empty()) std::fprintf(stderr, "Warning: %s\n", TerminalSafe(start.untrusted).c_str());
  } else {
    if (!start.problem.empty()) ShowBox(QMessageBox::Critical, QStringLiteral("Error"), start.problem);
    if (start.usable && !start.untrusted.empty()) ShowBox(QMessageBox::Warning, QStringLiteral("Warning"), start.untrusted);
  }
  if (!start.usable) return std::nullopt;
  return start;
}

void AnnounceStartFolder(QWidget* window, const StartFolder& start) {
  if (!start.madeWorkFolder) return;
  // The window adds where it keeps saying so until the folder is ready.
  const QString text = QString::fromStdString(MadeWorkFolderNotice(start)) +
                       QStringLiteral("\n\nUntil then the status bar says what is missing (\"Kernel: 0 of 8 tools "
                                      "\u2014 Self-check\u2026\"): click it for the list and where each file goes.");
  // A zero timer runs the box from the event loop, after the caller has returned. With `window` as
  // the timer's context the lambda is dropped if the window is destroyed first, so its pointer is
  // not used after that; the text is captured by copy.
  QTimer::singleShot(0, window, [window, text] {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Ok, window);
    box.setObjectName(QStringLiteral("StartFolderNotice"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
  });
}

namespace {

// The last trust warning the window has said, kept on the window itself.
constexpr const char* TrustWarningProperty = "quillexTrustWarning";

}  // namespace

// The new warning is stored even when it is empty, so one that goes away and comes back is said
// again: for the warnings A, A, none, A the calls return A, nothing, nothing, A.
std::optional<std::string> FolderTrustChanged(QMainWindow& window, const fs::path& appDir) {
  const QString warning = QString::fromStdString(FolderTrustWarning(appDir));
  const QString said = window.property(TrustWarningProperty).toString();
  window.setProperty(TrustWarningProperty, warning);
  if (warning.isEmpty() || warning == said) return std::nullopt;
  return warning.toStdString();
}

// Call it once per window: each call for a simulated tool set appends the caption suffix and adds
// another label. The trust warning is noted before the early return, so a real Kernel gets its
// starting point too.
void ShowDemoMark(QMainWindow& window, const fs::path& appDir) {
  window.setProperty(TrustWarningProperty, QString::fromStdString(FolderTrustWarning(appDir)));
  const KernelIdentity identity = IdentifyKernel(appDir);
  const std::string mismatch = identity.Mismatch();
  if (!identity.simulatedTools && mismatch.empty()) return;
  if (identity.simulatedTools) window.setWindowTitle(window.windowTitle() + FromView(DemoCaptionSuffix));
  // One short word at the status area's left, always whole, whatever else it says; the
  // caption and the tooltip say it in full. A mismatch of the mark and the tools is said
  // in its place (a mark in a real Kernel is no demo).
  QString words = identity.simulatedTools ? FromView(DemoStatusText) + QStringLiteral(".") : QString();
  // With simulated tools this follows the demo sentence; without them the words start with a
  // blank, which trimmed() removes below.
  if (!mismatch.empty()) words += QStringLiteral(" Demo mismatch: %1.").arg(QString::fromStdString(mismatch));
  auto* notice = new QLabel(mismatch.empty() ? QStringLiteral("Demo") : QStringLiteral("Demo mismatch"), &window);
  notice->setObjectName(QStringLiteral("DemoNotice"));
  notice->setStyleSheet(QStringLiteral("QLabel { color: #a00000; font-weight: bold; }"));
  const QString full = mismatch.empty() ? FromView(DemoStatusText) : words.trimmed();
  notice->setToolTip(full);
  notice->setAccessibleName(full);
  notice->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);  // never narrower than its words
  if (StatusArea* area = FindStatusArea(&window)) {
    area->AddTop(notice, StatusArea::DemoSlot);
  } else {
    window.statusBar()->addWidget(notice);
  }
}

// Writes the names just as the window holds them. RunSelfCheck passes a string stream and makes
// the text fit for a terminal afterwards, so another caller has to do the same.
int PrintSelfCheck(TMainForm& window, const StartFolder& start, std::ostream& out) {
  out << "folder: " << PathText(start.folder) << '\n';
  if (start.madeWorkFolder) out << "made: work folder\n";
  if (start.madeDemoFolder) out << "made from: " << PathText(start.templateDir) << '\n';
  out << "caption: " << window.windowTitle().toStdString() << '\n';
  const QComboBox* list = window.Form().IFSelectUpgrade;
  out << "interfaces: " << list->count() << '\n';
  for (int i = 0; i < list->count(); ++i) out << "  " << list->itemText(i).toStdString() << '\n';
  out << "status: " << window.Form().IFStatusUpgrade->text().toStdString() << '\n';
  return 0;
}

}  // namespace quillex
