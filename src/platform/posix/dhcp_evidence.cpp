// The DHCP evidence ladder with its caches: networkd, NetworkManager, ifupdown, running
// clients, cheapest first, stopping at the first positive.
#include "platform/posix/linux_net.h"

#include <charconv>
#include <string>
#include <vector>

#include "platform/posix/linux_text.h"

namespace quillex::platform::linuxnet {

DhcpEvidence::DhcpEvidence(HostPaths paths, NmMethodQuery nmQuery)
    : paths_(std::move(paths)), nmQuery_(std::move(nmQuery)) {}

bool DhcpEvidence::UsesDhcp(int ifindex, const std::string& name, Clock::time_point now) {
  if (NetworkdUsesDhcp(paths_, ifindex).value_or(false)) return true;
  if (NetworkManagerSaysDhcp(ifindex, now)) return true;
  if (IfupdownSaysDhcp(name, now)) return true;
  return ClientRunsFor(name, now);
}

bool DhcpEvidence::NetworkManagerSaysDhcp(int ifindex, Clock::time_point now) {
  const auto state = ReadNmDeviceState(paths_, ifindex);
  if (!state || !state->managed || state->connectionUuid.empty() || !nmQuery_) return false;
  auto found = nmAnswers_.find(state->connectionUuid);
  if (found == nmAnswers_.end() || now - found->second.when >= NmLifetime) {
    // Asking costs a round trip to the daemon, so its answer is kept for a while.
    found = nmAnswers_.insert_or_assign(state->connectionUuid, NmAnswer{nmQuery_(state->connectionUuid), now}).first;
  }
  return found->second.method == "auto";
}

bool DhcpEvidence::IfupdownSaysDhcp(const std::string& name, Clock::time_point now) {
  if (!ifupdownRead_ || now - *ifupdownRead_ >= ScanLifetime) {
    ifupdownDhcp_ = IfupdownDhcpInterfaces(paths_.etc / "network" / "interfaces");
    ifupdownRead_ = now;
  }
  return ifupdownDhcp_.count(name) != 0;
}

std::optional<long> LastCreatedProcess(const std::filesystem::path& proc) {
  // "0.26 0.68 0.67 1/345 12345": the fifth field is the process created last.
  const auto text = ReadSmallFile(proc / "loadavg");
  if (!text) return std::nullopt;
  const std::vector<std::string> words = Words(*text);
  if (words.size() < 5) return std::nullopt;
  const std::string& field = words[4];
  int pid = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), pid);
  if (error != std::errc() || end != field.data() + field.size() || pid < 0) return std::nullopt;
  return pid;
}

void DhcpEvidence::Rescan(Clock::time_point now) {
  scanned_ = now;
  const bool full = !fullyScanned_ || now - *fullyScanned_ >= FullScanLifetime;
  // Listing the processes costs the kernel more than the rest of a look-up. While the
  // process created last is still the same one, none has appeared since the last scan
  // and a short scan would find nothing new; an ended client is noticed by
  // ClientRunsFor all the same.
  const std::optional<long> lastCreated = LastCreatedProcess(paths_.proc);
  if (!full && lastCreated && lastCreated == lastCreated_) return;
  lastCreated_ = lastCreated;
  ++scanCount_;
  std::set<int> listed;
  if (full) {
    clients_ = ScanDhcpClients(paths_.proc, {}, &listed);
    fullyScanned_ = now;
  } else {
    // Reading every process costs a few microseconds each; most were read last time.
    auto found = ScanDhcpClients(paths_.proc, seenPids_, &listed);
    std::erase_if(clients_, [&](const DhcpClientProcess& client) { return listed.count(client.pid) == 0; });
    clients_.insert(clients_.end(), found.begin(), found.end());
  }
  seenPids_ = std::move(listed);
}

bool DhcpEvidence::ClientRunsFor(const std::string& name, Clock::time_point now) {
  if (!scanned_ || now - *scanned_ >= ScanLifetime) Rescan(now);
  // A client we know of may have ended since (or its process id been taken by another
  // program): look at it again, so a stopped client shows on the next look-up.
  for (auto it = clients_.begin(); it != clients_.end();) {
    if (!ClientNamesInterface(*it, name)) {
      ++it;
      continue;
    }
    auto current = ReadDhcpClient(paths_.proc, it->pid);
    if (current && ClientNamesInterface(*current, name)) return true;
    it = clients_.erase(it);
  }
  return false;
}

}  // namespace quillex::platform::linuxnet
