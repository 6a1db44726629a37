#include "upgrade/UpgradeFirmware.h"

#include <string>

#include "core/BuildInfo.h"
#include "platform/files.h"
#include "target/VersionQuery.h"
#include "tools/BatchTool.h"
#include "tools/ConnectTarget.h"
#include "tools/RunTool.h"
#include "upgrade/ParamFiles.h"

namespace quillex {

namespace {

// Run by its full path, so a program_flash.bat elsewhere on the search path never runs.
const BatchTool FlashTool{"program_flash.bat", "", true};

// The line logged before "Err: upgrade fail." for a negative exit code; "" for codes
// that have none.
std::string FlashFailureLine(int exitCode) {
  switch (exitCode) {
    case -1: return "Err: can't run program_flash.bat";
    case -101: return "Err: invalid input of program_flash.bat.";
    case -102: return "Err: failed to process parameters of mkprm.exe";
    case -103: return "Err: prm.inf not found.";
    case -104: return "Err: image generation failed.";
    case -105: return "Err: flash programming failed.";
    default: return {};
  }
}

// Interface IP, target MAC, hardware configuration, the plain parameter file as seen from
// the Kernel folder, and the probed MAC.
std::string FlashArguments(const AppContext& ctx) {
  // The parameter file word is the tool set's own notation, the same on every platform.
  const std::string paramWord = "..\\Tool\\" + PlainParamPath(ctx).filename().string();
  return " " + ctx.CurrentIp + " " + MacHyphenText(ctx.UpgradeMac) + " " + std::string(BuildHwConfig) + " " +
         paramWord + " " + MacHyphenText(ctx.ProbedMac);
}

}  // namespace

bool UpgradeFirmware(AppContext& ctx, LogPane* logPane) {
  const std::string macText = MacHyphenText(ctx.UpgradeMac);
  Log(logPane, "-----------------------------------------------");
  Log(logPane, "Start to upgrade " + macText);

  Log(logPane, "Check the necessary files:");
  if (!platform::FileExists(PlainParamPath(ctx))) {
    Log(logPane, "Err: Can't find prm file.");
    return false;
  }
  if (!platform::FileExists(ctx.KernelDir() / "read.exe")) {
    Log(logPane, "Err: Can't find Kernel\\read.exe file.");
    return false;
  }
  if (!DirectoryPresent(ctx.KernelDir())) {
    Log(logPane, "Err: Can't find Kernel directory.");
    return false;
  }
  Log(logPane, "Ok.");

  if (!ConnectTarget(ctx, macText, logPane)) return false;

  Log(logPane, "start to upgrade :");
  const BatchToolRun run = RunBatchTool(ctx, FlashTool, FlashArguments(ctx));
  if (run.outcome != BatchOutcome::Ran) {
    Log(logPane, "Err: Can't change dir to " + ctx.KernelDir().string());
    return false;
  }
  if (run.exitCode < 0) {
    if (const std::string line = FlashFailureLine(run.exitCode); !line.empty()) Log(logPane, line);
    Log(logPane, "Err: upgrade fail.");
    return false;
  }
  Log(logPane, "Ok.");

  // The window stays alive meanwhile; the target needs the time, not the window.
  ctx.ui.Wait(FlashSettleTime);
  return QueryVersion(ctx, macText, logPane);
}

}  // namespace quillex
