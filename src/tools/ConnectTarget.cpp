/*
 * Probes whether a target answers by running read.exe and looking only at its exit code.
 */
#include "tools/ConnectTarget.h"

#include "core/FixedText.h"
#include "core/PathText.h"
#include "tools/RunTool.h"

namespace quillex {

namespace {
constexpr std::size_t ProbeArgumentBufferSize = 100;
}

bool ConnectTarget(AppContext& ctx, const std::string& macText, LogPane* logPane) {
  Log(logPane, "Connect to target " + macText + ":");
  const std::string args =
      CutToBuffer("-i " + ctx.CurrentIp + " -m " + macText + " -a 0x0", ProbeArgumentBufferSize);
  const int result = RunTool(ctx, PathText(ctx.KernelDir() / "read.exe"), args);
  // Stricter than the batch queries, which accept positive codes: here anything but 0 fails,
  // including the -1 for a missing or stopped tool.
  if (result != 0) {
    Log(logPane, "Err: Can't connect to target " + macText);
    return false;
  }
  ctx.ProbedMac = ctx.UpgradeMac;
  Log(logPane, "Ok.");
  return true;
}

}  // namespace quillex
