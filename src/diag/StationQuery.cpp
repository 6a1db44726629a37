#include "diag/StationQuery.h"

#include <vector>

#include "core/ResultFiles.h"
#include "core/ScannedMac.h"
#include "diag/MacQuery.h"
#include "tools/BatchTool.h"

namespace quillex {

namespace {
const BatchTool StationsTool{"get_stations.bat", "get_stations.tmp"};
// A byte bound beside the line bound, for a file whose lines never end.
constexpr std::size_t StationListByteLimit = StationLineLimit * 160;
}  // namespace

std::string StationsArguments(const std::string& currentIp, const Mac& localMac) {
  return " " + currentIp + " " + MacHyphenText(localMac);
}

bool QueryStations(AppContext& ctx, Mac& localMac, Mac& remoteMac) {
  if (!QueryTargetMac(ctx, localMac, nullptr)) return false;

  const BatchToolRun run = RunBatchTool(ctx, StationsTool, StationsArguments(ctx.CurrentIp, localMac));
  if (run.outcome != BatchOutcome::Ran) return false;
  const auto content = ReadTextPrefix(run.resultFile, StationListByteLimit, StationLineLimit);
  if (!content) return false;

  // The A target may list itself; where it stands in the list must not matter.
  std::vector<Mac> candidates;
  std::vector<std::string> items;
  for (const ScannedMac& address : ScanColonMacList(*content)) {
    if (address.ToMac() == localMac) continue;
    candidates.push_back(address.ToMac());
    items.push_back(address.Text());
  }

  if (candidates.empty()) {
    ShowError(ctx.ui, "Can't find B Target (Remote Target)");
    remoteMac = Mac{};
  } else if (candidates.size() == 1) {
    remoteMac = candidates.front();
  } else if (const auto chosen = ctx.ui.ChooseRemoteTarget(items); chosen && *chosen < candidates.size()) {
    remoteMac = candidates[*chosen];
  }
  return true;
}

DiagTargets DiagMacQuery(AppContext& ctx) {
  if (!QueryStations(ctx, ctx.LocalMac, ctx.RemoteMac)) ShowError(ctx.ui, "Can't query MAC address.");
  return {ctx.LocalMac, ctx.RemoteMac};
}

}  // namespace quillex
