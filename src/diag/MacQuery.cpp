/*
 * Runs query_address.bat for the target at CurrentIp and scans the MAC address out of its result
 * file, logging the steps. QueryTargetMac reports failure through its return value, and
 * UpgradeMacQuery adds an error box.
 */
#include "diag/MacQuery.h"

#include "core/PathText.h"
#include "core/ResultFiles.h"
#include "core/ScannedMac.h"
#include "tools/BatchTool.h"

namespace quillex {

namespace {
const BatchTool QueryAddressTool{"query_address.bat", "query_address.tmp"};
constexpr const char* QueryFailed = "Err: Can't query target's MAC address.";
}  // namespace

// destination is written only once a complete address was scanned, so a failure leaves its old
// value.
bool QueryTargetMac(AppContext& ctx, Mac& destination, LogPane* logPane) {
  Log(logPane, "query target's MAC address :");
  const BatchToolRun run = RunBatchTool(ctx, QueryAddressTool, " " + ctx.CurrentIp);
  if (run.outcome == BatchOutcome::KernelNotEntered) {
    Log(logPane, "Err: Can't change dir to " + PathText(ctx.KernelDir()));
    return false;
  }
  // The exit code is not looked at: the result file alone tells.
  const auto content = run.outcome == BatchOutcome::Ran ? ReadTextPrefix(run.resultFile) : std::nullopt;
  if (!content) {
    Log(logPane, QueryFailed);
    return false;
  }
  std::size_t pos = 0;
  const ScannedMac address = ScanColonMac(*content, pos);
  if (!address.Complete()) {
    Log(logPane, QueryFailed);
    return false;
  }
  destination = address.ToMac();
  Log(logPane, address.Text());
  Log(logPane, "Ok.");
  return true;
}

// After a failure this returns the earlier UpgradeMac, so the return value does not tell whether
// the query worked.
Mac UpgradeMacQuery(AppContext& ctx, LogPane* logPane) {
  if (!QueryTargetMac(ctx, ctx.UpgradeMac, logPane)) ShowError(ctx.ui, "Can't query MAC address.");
  return ctx.UpgradeMac;
}

}  // namespace quillex
