// Work copies of a work folder, for Downloads that run side by side. The Kernel tool set
// writes its result files into Kernel and a Download writes the plain parameter file into
// Tool, so two Downloads cannot share a folder: each worker of a parallel fleet runs in a
// copy of its own under Reports/.fleet/<run>/<n>/, made here and removed when the run
// ends. Each run holds a lock of its own in its folder (Reports/.fleet/<run>/.run.lock),
// so that whoever shares Reports (two work folders gathering one jobs.csv) removes only
// runs whose lock it can take: dead ones, never a live one.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quillex {

namespace platform {
class FileLock;
class KeptInTools;
}  // namespace platform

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

// The lock a live run holds on its folder of copies; the tools the run starts inherit
// it, so a killed run's folder stays until its last tool has ended.
class FleetRunLock {
 public:
  ~FleetRunLock();
  FleetRunLock(const FleetRunLock&) = delete;
  FleetRunLock& operator=(const FleetRunLock&) = delete;
  const std::filesystem::path& folder() const { return folder_; }

 private:
  friend std::variant<std::unique_ptr<FleetRunLock>, std::string> MakeRunFolder(const std::filesystem::path&);
  FleetRunLock() = default;
  std::filesystem::path folder_;
  std::unique_ptr<platform::FileLock> lock_;
  std::unique_ptr<platform::KeptInTools> kept_;
};

// The lock file in a run's folder of copies.
inline constexpr std::string_view RunLockFileName = ".run.lock";

// Makes a new run's folder under Reports/.fleet, named for the time and this process,
// and takes its lock; otherwise what went wrong, as a sentence.
std::variant<std::unique_ptr<FleetRunLock>, std::string> MakeRunFolder(const std::filesystem::path& appDir);

// Removes the folders of runs that ended without cleaning up (a killed program's):
// those whose lock can be taken; a live run's, whichever program and folder it belongs
// to, is left alone. Reports/.fleet goes too once it is empty.
void RemoveDeadRuns(const std::filesystem::path& appDir);

}  // namespace quillex
