// The folder the utility works in, chosen the same way by the window and quillex-cli:
//
// - `--folder DIR` names it outright; a current folder that holds Kernel is it, as always.
// - `--demo` chooses the user's demo folder, made on first use from the installed
//   template (the simulated tool set); the demo is never chosen any other way.
// - Otherwise an installed program works in the user's own work folder, made on first
//   start with empty Kernel, Tool and Reports; a program run from a build tree works in
//   the current folder whatever it holds.
//
// Folders are made under a lock shared by every program of the user, so two first
// starts at once neither spoil each other's copy nor take a half-made one as done.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quillex {

// What the command line asked for.
struct WorkRequest {
  std::optional<std::filesystem::path> folder;  // --folder DIR
  bool demo = false;                            // --demo
};

// Where things are, as the system says (SystemWorkPlaces) or a test sets them.
struct WorkPlaces {
  std::filesystem::path currentDir;
  // The installed demo template; set only for an installed program.
  std::optional<std::filesystem::path> installedTemplate;
  // The demo template wherever it lies (installed or not), for --demo.
  std::optional<std::filesystem::path> demoTemplate;
  std::optional<std::filesystem::path> userWorkFolder;
  std::optional<std::filesystem::path> userDemoFolder;
  std::filesystem::path lockFile;  // guards making either folder
  // An earlier install's folder that may still hold the technician's tool set.
  std::optional<std::filesystem::path> earlierInstall;
};

struct WorkFolderChoice {
  std::filesystem::path folder;  // becomes AppDir
  bool usable = true;            // false: the program ends after `problem`
  std::string problem;           // non-empty: an error to show before anything else
  bool madeWorkFolder = false;   // the user's work folder was made just now
  bool madeDemoFolder = false;   // the demo folder was made just now from `templateDir`
  std::filesystem::path templateDir;
  bool demo = false;             // the folder's Kernel tools are the simulator (core/DemoMark.h)
  std::string demoMismatch;      // non-empty: the simulator's mark and the tools disagree
  std::string untrusted;         // non-empty: a warning about the folder (FolderTrustWarning)
  // Where an earlier install kept its tools, when the new work folder has none yet.
  std::optional<std::filesystem::path> earlierKernel;
  // Why that folder is not to be copied from: users other than the caller can change it.
  std::optional<std::string> earlierKernelUntrusted;
};

// The places for a program started in `currentDir`, from the platform. A program counts
// as installed when the demo template lies where its installer puts it and the program's
// own folder is not a work folder (a portable folder holds Kernel beside the program).
WorkPlaces SystemWorkPlaces(const std::filesystem::path& currentDir);

// The choice itself; makes the work or demo folder when that is the one chosen.
WorkFolderChoice ChooseWorkFolder(const WorkRequest& request, const WorkPlaces& places);

// Makes `folder` with Kernel, Tool and Reports, under the lock. True when any of them
// was made now. Throws std::filesystem::filesystem_error when it cannot.
bool MakeWorkFolder(const std::filesystem::path& folder, const std::filesystem::path& lockFile);

// Makes `folder` as a copy of `templateDir` under the lock: copied beside it under a
// temporary name and renamed into place whole. True when copied now; an existing folder
// is kept as it is. Links in the template are made again pointing at what they resolve
// to, so relative links keep working from the new place. Throws as MakeWorkFolder.
bool MakeDemoFolder(const std::filesystem::path& folder, const std::filesystem::path& templateDir,
                    const std::filesystem::path& lockFile);

// The texts both front ends show.
std::string MadeWorkFolderNotice(const WorkFolderChoice& choice);
std::string UntrustedKernelWarning(const std::filesystem::path& folder, const std::string& reason);

// Why the tools cannot run in `folder`: its path holds some of `refused` (on Windows the
// command interpreter's own signs, platform::CommandInterpreterSigns). The message names
// them; nullopt when there are none.
std::optional<std::string> RefusedPathCharacters(const std::filesystem::path& folder, std::string_view refused);

// The warning about `folder`'s Kernel, Tool and Reports folders that users other than
// the caller can change (or lead, by a link, to such a place); empty when there is none.
// Made at the start and again before each command, as a folder may change meanwhile.
std::string FolderTrustWarning(const std::filesystem::path& folder);

}  // namespace quillex
