#include "diag/StationQuery.h"

#include <string>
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
  bool bytesCut = false;
  auto content = ReadTextPrefix(run.resultFile, StationListByteLimit, StationLineLimit, bytesCut);
  if (!content) return false;
  // The byte bound may end the text inside an address: "02:A7:3C:00:00:1" of
  // "...:12" would read as a station that is not there. The list ends before it.
  std::string cutReason;
  if (bytesCut) {
    const std::size_t lastSpace = content->find_last_of(" \t\n\v\f\r");
    content->resize(lastSpace == std::string::npos ? 0 : lastSpace + 1);
    cutReason = StationsTool.resultFile + " is longer than " + std::to_string(StationListByteLimit) +
                " bytes: it was read that far, and the text cut there was not read as an address.";
  }

  // The A target may list itself; where it stands in the list must not matter.
  std::vector<Mac> candidates;
  std::vector<std::string> items;
  for (const ScannedMac& address : ScanColonMacList(*content)) {
    if (address.ToMac() == localMac) continue;
    candidates.push_back(address.ToMac());
    items.push_back(address.Text());
  }

  if (candidates.empty()) {
    ctx.ui.ShowMessageWithReason("Can't find B Target (Remote Target)", "Error", BoxIcon::Error, cutReason);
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
