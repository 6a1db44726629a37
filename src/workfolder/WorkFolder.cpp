/*
 * Decides which folder the utility works in and makes that folder when it has to. SystemWorkPlaces
 * gathers the candidate places, and ChooseWorkFolder picks among them by the request: a named
 * folder, the demo, the user's own work folder or the current one. The two making functions take a
 * lock file, so programs started together do not build the same folder at once. Whatever was
 * picked then passes the same last checks, for path characters, kind of tool set and who else can
 * change it. Problems come back as text in the choice, for the caller to show.
 */
#include "workfolder/WorkFolder.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string_view>
#include <system_error>

#include "core/DemoMark.h"
#include "core/PathText.h"
#include "platform/file_lock.h"
#include "platform/user_folders.h"

namespace quillex {

namespace fs = std::filesystem;

namespace {

// An error, such as a folder that can't be read, counts as no Kernel.
bool HoldsKernel(const fs::path& dir) {
  std::error_code error;
  return fs::is_directory(dir / "Kernel", error);
}

std::optional<fs::path> ExistingDirectory(const fs::path& dir) {
  std::error_code error;
  if (!fs::is_directory(dir, error)) return std::nullopt;
  return dir;
}

// `to` must not hold anything of the same name yet: copy_file refuses to overwrite. Errors are
// thrown, and the half-made tree is left for the caller to remove.
void CopyTree(const fs::path& from, const fs::path& to) {
  fs::create_directory(to);
  for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
    const fs::path target = to / entry.path().filename();
    // Asked before is_directory, which follows links: a link to a folder is thus made again as a
    // link and not descended into, so a link to a parent can't cause endless copying.
    if (entry.is_symlink()) {
      std::error_code unresolved;
      // A relative link would lead elsewhere from the copy's place, so the copy points at the
      // resolved full path. A link that leads nowhere can't be resolved and is copied as it
      // stands.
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

// Holds the lock for one making step; its folder is made first. Another program making
// the same folders holds it for a second or two at most.
class MakingLock {
 public:
  explicit MakingLock(const fs::path& lockFile) : lock_(Acquire(lockFile)) {}

 private:
  static std::unique_ptr<platform::FileLock> Acquire(const fs::path& lockFile) {
    fs::create_directories(lockFile.parent_path());
    auto lock = platform::FileLock::Take(lockFile, std::chrono::minutes(1));
    // Take has three results: a failure, success without a lock when the minute ran out, and the
    // lock. The first two are thrown as filesystem_error, the type ChooseWorkFolder catches and
    // turns into its problem text.
    if (!lock.ok()) {
      throw fs::filesystem_error("can't lock: " + lock.failure().detail, lockFile,
                                 std::make_error_code(std::errc::io_error));
    }
    if (!lock.value()) {
      throw fs::filesystem_error("another program has held its lock for a minute", lockFile,
                                 std::make_error_code(std::errc::device_or_resource_busy));
    }
    return std::move(lock.value());
  }
  std::unique_ptr<platform::FileLock> lock_;
};

// A name beside `folder` that no other copy in progress uses.
fs::path PartialName(const fs::path& folder) {
  static std::atomic<unsigned> counter{0};
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path partial = folder;
  // The counter keeps two names apart when the clock has not moved between the calls: a folder
  // "Demo" gives names like "Demo.partial-81234-0". RemoveLeftovers looks for the same ".partial-"
  // part, so the two must change together.
  partial += ".partial-" + std::to_string(ticks) + "-" + std::to_string(counter++);
  return partial;
}

// Copies left by a start that was cut short; only ever removed under the lock.
void RemoveLeftovers(const fs::path& folder) {
  std::error_code error;
  const std::string prefix = folder.filename().string() + ".partial-";
  // If the parent folder can't be opened, the loop has nothing to visit and the leftovers simply
  // stay.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.parent_path(), error)) {
    if (entry.path().filename().string().starts_with(prefix)) fs::remove_all(entry.path(), error);
  }
}

bool KernelIsEmpty(const fs::path& folder) {
  std::error_code error;
  // A Kernel folder that is missing or can't be read counts as empty; is_empty returns false on an
  // error, hence the second test.
  return fs::is_empty(folder / "Kernel", error) || error;
}

}  // namespace

WorkPlaces SystemWorkPlaces(const fs::path& currentDir) {
  WorkPlaces places;
  places.currentDir = currentDir;
  if (const auto program = platform::ProgramFile()) {
    const fs::path templateDir = platform::InstalledDemoTemplate(*program);
    places.demoTemplate = ExistingDirectory(templateDir);
    // All three must hold before a work folder is made for the user. A Kernel folder beside the
    // program leaves installedTemplate unset, and ChooseWorkFolder then stays in the current
    // folder.
    if (places.demoTemplate && platform::IsInstalledProgram(*program) && !HoldsKernel(program->parent_path())) {
      places.installedTemplate = templateDir;
    }
  }
  places.userWorkFolder = platform::UserWorkFolder();
  places.userDemoFolder = platform::UserDemoFolder();
  // The lock lies beside the folders it covers, since they may not exist yet. Where the demo
  // folder is known, both making steps share its lock. With neither folder known the path stays
  // empty, and ChooseWorkFolder then reaches neither making step.
  if (places.userDemoFolder) {
    places.lockFile = places.userDemoFolder->parent_path() / "making-folders.lock";
  } else if (places.userWorkFolder) {
    places.lockFile = places.userWorkFolder->parent_path() / ".quillex-upgrade.lock";
  }
  places.earlierInstall = platform::EarlierInstallFolder();
  return places;
}

bool MakeWorkFolder(const fs::path& folder, const fs::path& lockFile) {
  const MakingLock lock(lockFile);
  bool made = false;
  // create_directories stands before the ||, so all three parts are made even after `made` has
  // turned true. The result is false only when none of them had to be created.
  for (const char* part : {"Kernel", "Tool", "Reports"}) made = fs::create_directories(folder / part) || made;
  return made;
}

bool MakeDemoFolder(const fs::path& folder, const fs::path& templateDir, const fs::path& lockFile) {
  const MakingLock lock(lockFile);
  std::error_code error;
  // symlink_status does not follow links, so even a link that leads nowhere occupies the name and
  // is left alone.
  if (fs::exists(fs::symlink_status(folder, error))) return false;  // whole: only ever renamed into place
  fs::create_directories(folder.parent_path());
  RemoveLeftovers(folder);
  // Copied beside the final place, in the same parent folder, so the rename is a single step and
  // the demo folder never shows up half filled.
  const fs::path partial = PartialName(folder);
  try {
    CopyTree(templateDir, partial);
    fs::rename(partial, folder);
  } catch (...) {
    // Uses the error code form, so trouble while cleaning up can't replace the exception being
    // passed on.
    fs::remove_all(partial, error);
    throw;
  }
  return true;
}

// The branches below set the folder, and those that can't go on return early with usable false.
// The rest fall through to the common checks at the end.
WorkFolderChoice ChooseWorkFolder(const WorkRequest& request, const WorkPlaces& places) {
  WorkFolderChoice choice;
  choice.folder = places.currentDir;
  if (request.folder && request.demo) {
    choice.usable = false;
    choice.problem = "Give either --folder or --demo, not both.";
    return choice;
  }

  if (request.folder) {
    std::error_code error;
    // A relative --folder counts from currentDir, while an absolute one replaces it in the join.
    // canonical also resolves links and fails when the path does not exist.
    const fs::path folder = fs::canonical(places.currentDir / *request.folder, error);
    if (error || !fs::is_directory(folder, error)) {
      choice.usable = false;
      choice.problem = "Can't find the folder \"" + PathText(*request.folder) + "\" given with --folder.";
      return choice;
    }
    choice.folder = folder;
  } else if (request.demo) {
    if (!places.demoTemplate || !places.userDemoFolder) {
      choice.usable = false;
      choice.problem = "Can't find the demo: it comes with the installed program, beside it.";
      return choice;
    }
    // Its tools run as the user: a template others can change is no demo.
    std::error_code error;
    // The template is examined only when it is about to be copied; MakeDemoFolder leaves an
    // existing demo folder as it is.
    if (!fs::exists(fs::symlink_status(*places.userDemoFolder, error))) {
      if (const auto reason = platform::UntrustedTreeReason(*places.demoTemplate)) {
        choice.usable = false;
        choice.problem = "The demo is not copied from \"" + PathText(*places.demoTemplate) +
                         "\": it is not the installer's alone: " + *reason + ".";
        return choice;
      }
    }
    try {
      choice.madeDemoFolder = MakeDemoFolder(*places.userDemoFolder, *places.demoTemplate, places.lockFile);
    } catch (const fs::filesystem_error& failure) {
      choice.usable = false;
      choice.problem = "Can't make the demo folder \"" + PathText(*places.userDemoFolder) + "\": " + failure.what();
      return choice;
    }
    choice.folder = *places.userDemoFolder;
    choice.templateDir = *places.demoTemplate;
  } else if (!HoldsKernel(places.currentDir) && places.installedTemplate) {
    if (!places.userWorkFolder) {
      // Here and in the catch below, usable is not cleared: the problem is a notice, and
      // choice.folder is still the current folder.
      choice.problem = "Can't tell where your documents go, so no work folder of your own could be made."
                       "\nThe utility works in the current folder instead.";
    } else {
      try {
        choice.madeWorkFolder = MakeWorkFolder(*places.userWorkFolder, places.lockFile);
        // Set only after the making succeeded, so an exception leaves the current folder chosen.
        choice.folder = *places.userWorkFolder;
      } catch (const fs::filesystem_error& failure) {
        choice.problem = "Can't make the folder \"" + PathText(*places.userWorkFolder) + "\": " + failure.what() +
                         "\nThe utility works in the current folder instead.";
      }
    }
    // Offered only on the start that made something in the work folder, while its Kernel is still
    // empty and the earlier one is not. Later starts stay silent.
    if (choice.madeWorkFolder && places.earlierInstall && KernelIsEmpty(choice.folder) &&
        !KernelIsEmpty(*places.earlierInstall)) {
      choice.earlierKernel = *places.earlierInstall / "Kernel";
      // Copied from a folder others can change, the tools would be theirs.
      choice.earlierKernelUntrusted = platform::UntrustedFolderReason(*choice.earlierKernel);
    }
  }

  // Before any tool runs; a fleet's work copies lie below this folder and share its path.
  if (auto refused = RefusedPathCharacters(choice.folder, platform::CommandInterpreterSigns())) {
    // Returning here leaves the tool set unidentified, so the demo and trust fields say nothing
    // about a refused folder.
    choice.usable = false;
    choice.problem = std::move(*refused);
    return choice;
  }
  const KernelIdentity identity = IdentifyKernel(choice.folder);
  // Taken from the tools found in the folder, not from the request, so a --folder with simulated
  // tools is a demo as well.
  choice.demo = identity.simulatedTools;
  choice.demoMismatch = identity.Mismatch();
  // Only a warning: it leaves usable as it was, and an empty text means there is nothing to warn
  // of.
  choice.untrusted = FolderTrustWarning(choice.folder);
  return choice;
}

std::string MadeWorkFolderNotice(const WorkFolderChoice& choice) {
  std::string text = "A work folder of your own has been made for the utility:\n" + PathText(choice.folder) +
                     "\n\nCopy the Kernel tool set into its Kernel folder, and prm_Quillex5.dat into its Tool "
                     "folder. Until then the commands report their tools as missing.";
  // The earlier tool set is mentioned in both cases, but recommended for copying only when no
  // reason against its folder was found.
  if (choice.earlierKernel && choice.earlierKernelUntrusted) {
    text += "\n\nAn earlier installation kept its tool set in " + PathText(*choice.earlierKernel) +
            ", but that folder is not yours alone (" + *choice.earlierKernelUntrusted +
            "): take the tool set from where it first came from instead, not from there.";
  } else if (choice.earlierKernel) {
    text += "\n\nAn earlier installation kept its tool set in " + PathText(*choice.earlierKernel) +
            ": copy it from there. That folder is left as it was.";
  }
  text += "\n\nTo try the utility on simulated targets, start its Demo entry\n(or start it with --demo).";
  return text;
}

std::optional<std::string> RefusedPathCharacters(const fs::path& folder, std::string_view refused) {
  const std::string text = PathText(folder);
  std::string found;
  // Signs are reported in the order of `refused`, with a blank between them, however often the
  // path holds them: "/a!b%c%" checked for "%!^" gives "% !". An empty `refused` lets every path
  // pass.
  for (const char sign : refused) {
    if (text.find(sign) == std::string::npos) continue;
    if (!found.empty()) found += " ";
    found += sign;
  }
  if (found.empty()) return std::nullopt;
  return "The folder \"" + text + "\" can't be worked in: its path holds " + found +
         ", which the command interpreter running the Kernel's batch tools takes as its own signs (% and ! for "
         "variables, ^ to escape), so the tools would be looked for under another name.\nMove or rename the folder "
         "so that its path holds none of % ! ^, and start again.";
}

std::string FolderTrustWarning(const fs::path& folder) {
  // A null risk marks the Kernel folder, whose text comes from UntrustedKernelWarning; the other
  // parts share one sentence and add their own risk.
  const struct {
    const char* part;
    const char* risk;
  } parts[] = {
      {"Kernel", nullptr},
      {"Tool", "Its parameter file goes into the targets, so whoever can change it decides what they get."},
      {"Reports", "Whoever can change it can alter or misdirect the job records."},
  };
  std::string warning;
  for (const auto& part : parts) {
    const auto reason = platform::UntrustedFolderReason(folder / part.part);
    if (!reason) continue;
    // Puts an empty line between two warnings but none before the first, so the result stays empty
    // when no folder gave a reason.
    if (!warning.empty()) warning += "\n\n";
    warning += part.risk == nullptr ? UntrustedKernelWarning(folder, *reason)
                                    : "The " + std::string(part.part) + " folder in \"" + PathText(folder) +
                                          "\" is not yours alone: " + *reason + ".\n" + part.risk;
  }
  return warning;
}

// The reason is set in the middle of the text and followed by a full stop, so it should come
// without one.
std::string UntrustedKernelWarning(const fs::path& folder, const std::string& reason) {
  return "The Kernel folder in \"" + PathText(folder) + "\" is not yours alone: " + reason +
         ".\nIts tools run with your rights, so whoever can change them acts as you. Check them before you run "
         "a command here.";
}

}  // namespace quillex
