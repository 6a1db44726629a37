#include "app/SelfCheck.h"

#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string_view>

#include "app/StartFolder.h"
#include "core/PathText.h"
#include "core/TerminalText.h"
#include "tools/RunTool.h"
#include "tools/ToolSet.h"

namespace quillex {

bool SelfCheckWantsOffscreen(int argc, const char* const* argv) {
  bool selfCheck = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-platform" || arg == "--platform" || arg.starts_with("-platform=")) return false;
    selfCheck = selfCheck || arg == "--self-check" || arg == "-self-check";
  }
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  return selfCheck && (platform == nullptr || *platform == '\0');
}

namespace {

int CheckFolder(TMainForm& window, const StartFolder& start, std::ostream& out) {
  PrintSelfCheck(window, start, out);
  const std::filesystem::path kernel = start.folder / "Kernel";
  if (!DirectoryPresent(kernel)) {
    out << "Kernel: missing (" << PathText(kernel) << ")\nresult: not ready\n";
    return 1;
  }
  out << "Kernel: " << PathText(kernel) << '\n';
  const auto missing = MissingKernelTools(start.folder);
  if (missing.empty()) {
    out << "tools: all " << KernelToolSet().size() << " present\nresult: ready\n";
    return 0;
  }
  out << "tools missing:\n";
  for (const KernelToolUse& use : missing) out << "  " << use.tool << " (needed by " << use.commands << ")\n";
  out << "result: not ready\n";
  return 1;
}

}  // namespace

int RunSelfCheck(TMainForm& window, const StartFolder& start, std::ostream& out) {
  // Folder and interface names are anyone's words: the report reaches a terminal only
  // made safe.
  std::ostringstream report;
  const int status = CheckFolder(window, start, report);
  out << TerminalSafe(report.str()) << std::flush;
  return status;
}

}  // namespace quillex
