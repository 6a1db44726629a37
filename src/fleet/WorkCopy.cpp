#include "fleet/WorkCopy.h"

#include <array>
#include <chrono>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

#include "core/BuildInfo.h"
#include "core/PathText.h"
#include "jobs/FolderLock.h"
#include "platform/file_lock.h"
#include "platform/process.h"

namespace quillex {

namespace fs = std::filesystem;

namespace {

// What the tools leave in Kernel: a copy starts without any, as a stale one must never
// be read for the copy's target.
constexpr std::array<std::string_view, 6> ResultFileNames = {
    "verinfo.txt", "get_device_type.tmp", "get_devinf.tmp", "snr.tmp", "query_address.tmp", "get_stations.tmp",
};

bool LeftOut(const fs::path& name) {
  const std::string text = PathText(name);
  if (text == FolderLock::FileName) return true;
  for (const std::string_view result : ResultFileNames) {
    if (text == result) return true;
  }
  return false;
}

// Copies one entry of a folder; a link stays a link to the absolute place it named, so
// that a link made relative to the original still finds its target from the copy.
void CopyEntry(const fs::directory_entry& entry, const fs::path& to, std::error_code& error) {
  if (entry.is_symlink(error)) {
    fs::path target = fs::read_symlink(entry.path(), error);
    if (error) return;
    if (target.is_relative()) target = entry.path().parent_path() / target;
    fs::create_symlink(target.lexically_normal(), to, error);
    return;
  }
  if (entry.is_directory(error)) {
    fs::create_directory(to, error);
    if (error) return;
    for (const auto& inner : fs::directory_iterator(entry.path(), error)) {
      CopyEntry(inner, to / inner.path().filename(), error);
      if (error) return;
    }
    return;
  }
  fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing, error);
  // A file that went away while the folder was listed (a tool's temporary file, renamed by
  // a worker that already runs) was never part of the copy.
  std::error_code gone;
  if (error == std::errc::no_such_file_or_directory && !fs::exists(fs::symlink_status(entry.path(), gone))) error.clear();
}

std::string Failed(const std::string& what, const fs::path& path, const std::error_code& error) {
  return "Can't " + what + " " + PathText(path) + ": " + error.message();
}

}  // namespace

fs::path FleetCopiesFolder(const fs::path& appDir) { return appDir / "Reports" / ".fleet"; }

std::optional<std::string> MakeWorkCopy(const fs::path& appDir, const fs::path& copyDir) {
  std::error_code error;
  const fs::path kernel = appDir / "Kernel";
  fs::create_directories(copyDir / "Kernel", error);
  if (error) return Failed("create", copyDir / "Kernel", error);
  fs::create_directories(copyDir / "Tool", error);
  if (error) return Failed("create", copyDir / "Tool", error);

  for (const auto& entry : fs::directory_iterator(kernel, error)) {
    if (LeftOut(entry.path().filename())) continue;
    CopyEntry(entry, copyDir / "Kernel" / entry.path().filename(), error);
    if (error) return Failed("copy", entry.path(), error);
  }
  if (error) return Failed("read", kernel, error);

  const std::string model = "prm_" + std::string(ParamModelWord);
  const fs::path stored = appDir / "Tool" / (model + ".dat");
  const fs::path plain = appDir / "Tool" / (model + ".inf");
  // Without a stored file the copy's Download makes one from the plain file, as the
  // main folder's would; the copy's is gone afterwards, the main folder keeps its own.
  const fs::path& parameters = fs::exists(stored, error) ? stored : plain;
  if (fs::exists(parameters, error)) {
    fs::copy_file(parameters, copyDir / "Tool" / parameters.filename(), fs::copy_options::overwrite_existing, error);
    if (error) return Failed("copy", parameters, error);
  }

  const fs::path origin = copyDir / WorkCopyFileName;
  std::ofstream out(origin, std::ios::binary | std::ios::trunc);
  out << PathText(fs::absolute(appDir, error).lexically_normal()) << '\n';
  out.close();
  if (!out) return "Can't create " + PathText(origin);
  return std::nullopt;
}

bool RemoveCopies(const fs::path& folder) {
  // A file that a just-ended tool held may stay locked a moment on Windows (or be opened
  // by a virus scanner): a few more tries before the copies are left for the next run.
  std::error_code error;
  for (int attempt = 0;; ++attempt) {
    fs::remove_all(folder, error);
    if (!fs::exists(folder, error) || attempt == 20) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return !fs::exists(folder, error);
}

FleetRunLock::~FleetRunLock() { kept_.reset(); }

std::variant<std::unique_ptr<FleetRunLock>, std::string> MakeRunFolder(const fs::path& appDir) {
  const fs::path copies = FleetCopiesFolder(appDir);
  std::error_code error;
  fs::create_directories(copies, error);
  if (error) return Failed("create", copies, error);
  const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  const std::string self = std::to_string(platform::ThisProcessId());
  // Another program's clean-up may take a folder's lock between its making and ours; the
  // folder is then its, and we make another.
  for (int attempt = 0; attempt < 20; ++attempt) {
    const fs::path folder = copies / ("run-" + std::to_string(stamp) + "-" + self + "-" + std::to_string(attempt));
    if (!fs::create_directory(folder, error)) {
      if (error) return Failed("create", folder, error);
      continue;  // taken by a run of ours made the same millisecond
    }
    auto taken = platform::FileLock::TryTake(folder / RunLockFileName);
    if (!taken.ok()) continue;
    if (!taken.value() || !fs::exists(folder / RunLockFileName, error)) continue;
    std::unique_ptr<FleetRunLock> lock(new FleetRunLock());
    lock->folder_ = folder;
    lock->lock_ = std::move(taken.value());
    lock->kept_ = std::make_unique<platform::KeptInTools>(lock->lock_->NativeHandle());
    return lock;
  }
  return "Can't create a folder for the run's work copies in " + PathText(copies) + ".";
}

void RemoveDeadRuns(const fs::path& appDir) {
  const fs::path copies = FleetCopiesFolder(appDir);
  std::error_code error;
  std::vector<fs::path> runs;
  for (const auto& entry : fs::directory_iterator(copies, error)) {
    std::error_code kind;
    if (entry.is_directory(kind) && !entry.is_symlink(kind)) runs.push_back(entry.path());
  }
  for (const fs::path& run : runs) {
    // Held while its folder goes, so that no run takes the folder back meanwhile.
    auto taken = platform::FileLock::TryTake(run / RunLockFileName);
    if (taken.ok() && !taken.value()) continue;  // a live run's
    std::error_code partly;
    fs::remove_all(run, partly);
    // On Windows the lock file held open stays; it goes once let go.
    if (taken.ok()) taken.value().reset();
    RemoveCopies(run);
  }
  fs::remove(copies, error);  // only when no live run's folder is there
}

}  // namespace quillex
