// The window's side of choosing the folder it works in (AppDir): its command line, the
// boxes before the window shows (an error, a Kernel other users can change) and the one
// after it (a work folder made just now). The choice itself is below the shells, shared
// with quillex-cli (workfolder/WorkFolder.h).
#pragma once

#include <QStringList>
#include <iosfwd>
#include <optional>

#include "workfolder/WorkFolder.h"

class QMainWindow;
class QWidget;

namespace quillex {

class TMainForm;

struct StartFolder : WorkFolderChoice {
  bool selfCheck = false;  // --self-check: report the start on standard output and end
};

// What the window's command line asks for. Options it does not know are ignored, so a
// stray option never keeps the window from starting. Ends the program on --help and
// --version, as those answer and go.
struct WindowArguments {
  WorkRequest request;
  bool selfCheck = false;
  std::string problem;  // a known option used wrongly (--folder without its value)
};
WindowArguments ReadWindowArguments(const QStringList& arguments);

// Reads the command line, makes the choice and shows its error and its warning, if any,
// in boxes. Empty when the program should end.
std::optional<StartFolder> StartFolderFromCommandLine();

// Once the window shows: the one-time information box about a work folder made just now.
void AnnounceStartFolder(QWidget* window, const StartFolder& start);

// While `appDir`'s Kernel is the simulated tool set: the caption ends with the demo
// words and the status bar says so. Also notes the folder's trust warning as it stands
// now, which the start has shown (FolderTrustChanged).
void ShowDemoMark(QMainWindow& window, const std::filesystem::path& appDir);

// Before each command: the folder's trust warning made again (workfolder/WorkFolder.h);
// the warning when it says something the window has not said yet, else nullopt. The
// command still runs: the folder is the technician's choice.
std::optional<std::string> FolderTrustChanged(QMainWindow& window, const std::filesystem::path& appDir);

// --self-check: the folder and what the window's interface list and status show.
int PrintSelfCheck(TMainForm& window, const StartFolder& start, std::ostream& out);

}  // namespace quillex
