/*
 * Checks a work folder against a fixed table of the tools the commands need, plus a parameter
 * file, and words the result for the user. CheckFolderReadiness gathers the facts by looking at
 * files only, without running a tool. NotReadyText then builds its message from those facts and
 * does not look at the disk again.
 */
#include "tools/ToolSet.h"

#include "core/BuildInfo.h"
#include "core/PathText.h"
#include "platform/files.h"

namespace quillex {

namespace {

// Both the missing-tool check and the counts come from this table, so a tool added here is covered
// by both.
constexpr KernelToolUse ToolSet[] = {
    {"get_devinf.bat", "Download, Get Version"},
    {"read.exe", "Download, Diagnose"},
    {"program_flash.bat", "Download"},
    {"version.bat", "Download, Get Version"},
    {"get_device_type.bat", "Download, Get Version"},
    {"query_address.bat", "query (both tabs)"},
    {"get_stations.bat", "query (Diagnostic tab)"},
    {"per_test.bat", "Diagnose"},
};

}  // namespace

std::span<const KernelToolUse> KernelToolSet() { return ToolSet; }

std::vector<KernelToolUse> MissingKernelTools(const std::filesystem::path& appDir) {
  std::vector<KernelToolUse> missing;
  for (const KernelToolUse& use : ToolSet) {
    // The copied entry holds views of string literals, so it stays valid after this function
    // returns.
    if (!platform::FileExists(appDir / "Kernel" / std::filesystem::path(use.tool))) missing.push_back(use);
  }
  return missing;
}

std::string StoredParamFileName() { return "prm_" + std::string(ParamModelWord) + ".dat"; }
std::string PlainParamFileName() { return "prm_" + std::string(ParamModelWord) + ".inf"; }

FolderReadiness CheckFolderReadiness(const std::filesystem::path& appDir) {
  FolderReadiness readiness;
  readiness.kernelFolder = platform::IsDirectory(appDir / "Kernel");
  readiness.missingTools = MissingKernelTools(appDir);
  // Derived, not counted separately: with 8 tools in the set and 2 missing, 6 are present.
  readiness.toolsPresent = KernelToolSet().size() - readiness.missingTools.size();
  const std::filesystem::path tool = appDir / "Tool";
  // Either file is enough; the plain one is looked for only when the stored one is absent.
  readiness.paramFile = platform::FileExists(tool / StoredParamFileName()) ||
                        platform::FileExists(tool / PlainParamFileName());
  return readiness;
}

std::string NotReadyText(const std::filesystem::path& appDir, const FolderReadiness& readiness) {
  if (readiness.Ready()) return {};
  std::string text = "This work folder lacks what some commands need:\n" + PathText(appDir) + "\n";
  if (!readiness.missingTools.empty()) {
    // A missing Kernel folder leaves every tool missing, so the line then reads "Kernel holds 0 of
    // 8 tools (it is missing)".
    text += "\nKernel holds " + std::to_string(readiness.toolsPresent) + " of " +
            std::to_string(KernelToolSet().size()) + " tools" + (readiness.kernelFolder ? "" : " (it is missing)") +
            ". Missing:\n";
    for (const KernelToolUse& use : readiness.missingTools) {
      text += "  " + std::string(use.tool) + ": stops " + std::string(use.commands) + "\n";
    }
  }
  if (!readiness.paramFile) {
    text += "\nTool holds neither " + StoredParamFileName() + " nor " + PlainParamFileName() + ": stops " +
            std::string(ParamFileCommands) + "\n";
  }
  // This advice names both folders whichever part is lacking.
  text += "\nCopy the Kernel tool set into " + PathText(appDir / "Kernel") + ", and " + StoredParamFileName() +
          " into " + PathText(appDir / "Tool") + ". Until then those commands report their files as missing.";
  return text;
}

}  // namespace quillex
