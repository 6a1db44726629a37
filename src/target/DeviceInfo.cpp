/*
 * Fetches a target's device type and information line by running two batch tools and reading the
 * files they leave. The stored values are emptied first, so a failed query cannot leave an earlier
 * target's data behind. The tools run one after the other, and the files are read only once both
 * have run. A failure at any step logs a message and ends the query.
 */
#include "target/DeviceInfo.h"

#include "core/PathText.h"
#include "core/ResultFiles.h"
#include "tools/BatchTool.h"

namespace quillex {

namespace {
const BatchTool DeviceTypeTool{"get_device_type.bat", "get_device_type.tmp"};
const BatchTool DeviceInfoTool{"get_devinf.bat", "get_devinf.tmp"};
}  // namespace

std::optional<std::string> ReadDeviceInfoLine(const std::filesystem::path& file) {
  return ReadFirstLine(file, DeviceInfoBufferSize);
}

bool QueryDeviceInfo(AppContext& ctx, const std::string& macText, LogPane* logPane) {
  Log(logPane, "get target's info :");
  ctx.TargetInfo.DeviceInfo.clear();
  ctx.TargetInfo.DeviceType = 0;

  const auto kernel = ctx.KernelDir();
  // Both stale files go before either tool runs; one that stays would be read as new.
  if (!RemoveStaleResult(ctx, kernel / DeviceTypeTool.resultFile)) {
    Log(logPane, "Err: Can't get target's device_type.");
    return false;
  }
  if (!RemoveStaleResult(ctx, kernel / DeviceInfoTool.resultFile)) {
    Log(logPane, "Err: Can't get target's devinf.");
    return false;
  }

  const std::string args = " " + ctx.CurrentIp + " " + macText;
  // RunBatchTool deletes this tool's result file again just before the run, which does no harm
  // when it is already gone.
  const BatchToolRun typeRun = RunBatchTool(ctx, DeviceTypeTool, args);
  if (typeRun.outcome == BatchOutcome::KernelNotEntered) {
    Log(logPane, "Err: Can't change dir to " + PathText(kernel));
    return false;
  }
  // Ran alone does not mean success: RunTool gives -1 for a tool that is missing, not started or
  // stopped. Exit codes of zero and above are accepted.
  if (typeRun.outcome != BatchOutcome::Ran || typeRun.exitCode < 0) {
    Log(logPane, "Err: Can't get target's device_type.");
    return false;
  }
  const BatchToolRun infoRun = RunBatchTool(ctx, DeviceInfoTool, args);
  if (infoRun.outcome != BatchOutcome::Ran || infoRun.exitCode < 0) {
    Log(logPane, "Err: Can't get target's devinf.");
    return false;
  }

  const auto typeText = ReadTextPrefix(typeRun.resultFile);
  if (!typeText) {
    Log(logPane, "Err: Can't get target's device_type.");
    return false;
  }
  // Only the low byte is kept, so a file beginning with 1A2 gives 0xA2.
  ctx.TargetInfo.DeviceType = static_cast<std::uint8_t>(ScanHexNumber(*typeText).value_or(0) & 0xFFu);
  Log(logPane, "device_type = 0x" + HexByteText(ctx.TargetInfo.DeviceType));

  // From here on a failure leaves the new device type stored with an empty information line.
  const auto infoLine = ReadDeviceInfoLine(infoRun.resultFile);
  if (!infoLine) {
    Log(logPane, "Err: Can't get target's devinf.");
    return false;
  }
  ctx.TargetInfo.DeviceInfo = *infoLine;
  Log(logPane, "devinf = " + ctx.TargetInfo.DeviceInfo);
  Log(logPane, "Ok.");
  return true;
}

}  // namespace quillex
