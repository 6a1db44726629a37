// The folder the utility works in (AppDir). Started in a folder that holds Kernel, that
// folder, as always. An installed copy started anywhere else (from the desktop menu, say)
// works in the user's own folder, which it makes on first start from the demo template
// installed beside it. `--folder DIR` names the folder outright.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

class QWidget;

namespace quillex {

class TMainForm;

struct StartFolder {
  std::filesystem::path folder;  // becomes AppDir
  bool made = false;             // the user's folder was made just now, from `templateDir`
  std::filesystem::path templateDir;
  std::string problem;           // non-empty: shown in an error box before the window
  bool usable = true;            // false: nothing to start in; the program ends after the box
  bool selfCheck = false;        // --self-check: report the start on standard output and end
};

// The choice itself, without Qt. `givenFolder` is --folder's value; `templateDir` is the
// installed demo template (ignored when it does not exist, as in a build tree).
StartFolder ChooseStartFolder(const std::filesystem::path& currentDir,
                              const std::optional<std::filesystem::path>& givenFolder,
                              const std::filesystem::path& userFolder,
                              const std::filesystem::path& templateDir);

// Copies what `templateDir` holds into `userFolder`, one top-level entry at a time and
// Kernel last, each under a temporary name renamed into place, so an interrupted copy is
// finished by the next start and nothing already in `userFolder` is overwritten. Links
// in the template are recreated pointing at what they resolve to, so relative links keep
// working from the new place. Returns true when it copied Kernel.
bool MakeUserFolder(const std::filesystem::path& userFolder, const std::filesystem::path& templateDir);

// Reads the command line (--folder, --self-check, --help, --version), makes the choice
// with the installed template and the user's data folder, and shows its problem, if any,
// in an error box. Empty when the program should end.
std::optional<StartFolder> StartFolderFromCommandLine();

// Once the window shows: the one-time information box about a folder made just now.
void AnnounceStartFolder(QWidget* window, const StartFolder& start);

// --self-check: the folder and what the window's interface list and status show.
int PrintSelfCheck(TMainForm& window, const StartFolder& start, std::ostream& out);

}  // namespace quillex
