// Work copies of a work folder, for Downloads that run side by side. The Kernel tool set
// writes its result files into Kernel and a Download writes the plain parameter file into
// Tool, so two Downloads cannot share a folder: each worker of a parallel fleet runs in a
// copy of its own under Reports/.fleet/<run>/<n>/, made here and removed when the run
// ends. Only the program that holds the main folder's FolderLock may make or remove them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillex {

// The file at the top of a work copy that names, in one line, the folder it was copied
// from. A tool set that keeps shared state (the simulated one) finds it through this.
inline constexpr std::string_view WorkCopyFileName = ".work-copy";

// AppDir/Reports/.fleet: every run's copies, one folder per run.
std::filesystem::path FleetCopiesFolder(const std::filesystem::path& appDir);

// Makes `copyDir` a work copy of `appDir`: Kernel's files and folders (its result files
// and the folder lock's file left out; links kept as links to what they named), Tool's
// stored parameter file (or the plain one when no stored one exists), and the file that
// names `appDir`. nullopt when made; otherwise what went wrong, as a sentence.
std::optional<std::string> MakeWorkCopy(const std::filesystem::path& appDir, const std::filesystem::path& copyDir);

// Removes a folder of copies whatever it holds; false when something stayed.
bool RemoveCopies(const std::filesystem::path& folder);

// Removes Reports/.fleet with what runs that ended without cleaning up left there (a
// killed program's). Only for the holder of the folder lock: no other run can be live.
bool RemoveLeftoverCopies(const std::filesystem::path& appDir);

}  // namespace quillex
