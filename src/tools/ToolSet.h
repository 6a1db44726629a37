// The Kernel tool set as a whole: which tools the commands need, and which of them a
// work folder lacks, with the parameter file a Download needs in Tool. For a check before
// any command runs (--self-check, the window's not-ready notice).
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillex {

struct KernelToolUse {
  std::string_view tool;      // its file name in Kernel
  std::string_view commands;  // the commands that run it
};

// Every tool of the set, in the order the commands first run them.
std::span<const KernelToolUse> KernelToolSet();

// The tools of the set that `appDir`/Kernel does not hold (all of them when Kernel is
// missing or not a folder).
std::vector<KernelToolUse> MissingKernelTools(const std::filesystem::path& appDir);

// What a work folder holds of what the commands need.
struct FolderReadiness {
  bool kernelFolder = false;              // Kernel is there and is a folder
  std::vector<KernelToolUse> missingTools;
  std::size_t toolsPresent = 0;           // of KernelToolSet().size()
  bool paramFile = false;                 // Tool holds the stored or the plain parameter file
  bool Ready() const { return missingTools.empty() && paramFile; }
};
FolderReadiness CheckFolderReadiness(const std::filesystem::path& appDir);

// "prm_<model>.dat", "prm_<model>.inf": a Download needs one of them in Tool.
std::string StoredParamFileName();
std::string PlainParamFileName();
// The commands a missing parameter file stops.
inline constexpr std::string_view ParamFileCommands = "Download";

// What is missing and which commands each missing piece stops, then where to copy it:
// the words of the window's not-ready box. Empty when the folder is ready.
std::string NotReadyText(const std::filesystem::path& appDir, const FolderReadiness& readiness);

}  // namespace quillex
