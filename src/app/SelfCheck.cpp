/*
 * Decides whether a self-check start needs the offscreen platform, and writes the readiness report
 * of a start folder. The first part reads only the raw arguments and the environment, so it can
 * run before an application object exists. The report needs the built window: PrintSelfCheck gives
 * its first lines, then the Kernel folder and its tools are looked up. Everything gathers in a
 * string first, and the status found on the way becomes the return value.
 */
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
    // A platform named in the arguments decides at once, wherever it stands: `--self-check
    // -platform x` returns false at the second argument.
    if (arg == "-platform" || arg == "--platform" || arg.starts_with("-platform=")) return false;
    selfCheck = selfCheck || arg == "--self-check" || arg == "-self-check";
  }
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  // An empty QT_QPA_PLATFORM counts as not set.
  return selfCheck && (platform == nullptr || *platform == '\0');
}

namespace {

int CheckFolder(TMainForm& window, const StartFolder& start, std::ostream& out) {
  PrintSelfCheck(window, start, out);
  const std::filesystem::path kernel = start.folder / "Kernel";
  // Without Kernel the report ends here, still with a result line, and no tools are listed.
  if (!DirectoryPresent(kernel)) {
    out << "Kernel: missing (" << PathText(kernel) << ")\nresult: not ready\n";
    return 1;
  }
  out << "Kernel: " << PathText(kernel) << '\n';
  const FolderReadiness readiness = CheckFolderReadiness(start.folder);
  if (readiness.missingTools.empty()) {
    out << "tools: all " << KernelToolSet().size() << " present\n";
  } else {
    out << "tools missing:\n";
    for (const KernelToolUse& use : readiness.missingTools) {
      out << "  " << use.tool << " (needed by " << use.commands << ")\n";
    }
  }
  // A Download makes the plain parameter file from the stored one, or the stored one from
  // a plain one: either will do.
  if (readiness.paramFile) {
    out << "Tool: parameter file present\n";
  } else {
    out << "Tool: missing " << StoredParamFileName() << " (or " << PlainParamFileName() << ") in "
        << PathText(start.folder / "Tool") << " (needed by " << ParamFileCommands << ")\n";
  }
  out << (readiness.Ready() ? "result: ready\n" : "result: not ready\n");
  return readiness.Ready() ? 0 : 1;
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
