#include "tools/ToolSet.h"

#include "platform/files.h"

namespace quillex {

namespace {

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
    if (!platform::FileExists(appDir / "Kernel" / std::filesystem::path(use.tool))) missing.push_back(use);
  }
  return missing;
}

}  // namespace quillex
