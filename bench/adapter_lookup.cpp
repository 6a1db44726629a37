// Measures what one adapter look-up costs on this machine, as the status timer makes it.
//
//   adapter_lookup [interface] [count]
//
// The interface defaults to the first capture device (else "lo"). Prints the average
// cost of a look-up in a tight loop, the cost of one scan for running DHCP clients
// (made at most every two seconds, and only for an interface that holds no lease: a
// full one every thirty seconds, otherwise one that reads only new processes), and the
// average at the window's own pace: two look-ups a second, so thirty seconds hold sixty
// look-ups, fourteen partial scans and one full scan at worst.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>

#include "platform/adapter_table.h"
#include "platform/capture_devices.h"
#include "platform/posix/linux_net.h"

namespace {

using Clock = std::chrono::steady_clock;

double MicrosecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char* argv[]) {
  using namespace quillex::platform;
  std::string name = argc > 1 ? argv[1] : "";
  const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20000;
  if (name.empty()) {
    const auto devices = ListCaptureDevices();
    name = devices.ok() && !devices.value().empty() ? devices.value().front().name : "lo";
  }

  auto table = OpenAdapterTable();
  const AdapterLookup first = table->Find(name);  // opens the sockets, fills the caches
  if (!first.ok()) {
    std::cerr << "adapter table unreadable: " << first.failure().detail << "\n";
    return 1;
  }
  if (!first.value()) {
    std::cerr << "no adapter named " << name << "\n";
    return 1;
  }

  const auto loopStart = Clock::now();
  for (int i = 0; i < count; ++i) (void)table->Find(name);
  const double perLookUp = MicrosecondsSince(loopStart) / count;

  int processes = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string file = entry.path().filename().string();
    if (!file.empty() && file.find_first_not_of("0123456789") == std::string::npos) ++processes;
  }
  constexpr int scans = 20;
  std::set<int> known;
  const auto scanStart = Clock::now();
  for (int i = 0; i < scans; ++i) (void)linuxnet::ScanDhcpClients("/proc", {}, &known);
  const double perScan = MicrosecondsSince(scanStart) / scans;
  const auto partialStart = Clock::now();
  for (int i = 0; i < scans; ++i) (void)linuxnet::ScanDhcpClients("/proc", known);
  const double perPartialScan = MicrosecondsSince(partialStart) / scans;

  const AdapterRecord& record = *first.value();
  std::cout << "interface            " << name << " (" << record.ipText << ", "
            << (record.dhcpEnabled ? "DHCP" : "fixed") << ")\n"
            << "look-ups measured    " << count << "\n"
            << "average look-up      " << perLookUp << " us (tight loop; the process scan is cached)\n"
            << "full process scan    " << perScan << " us for " << processes << " processes\n"
            << "partial process scan " << perPartialScan << " us (no new processes)\n"
            << "average at 2 per s   " << perLookUp + (14 * perPartialScan + perScan) / 60
            << " us (worst case: every scan needed)\n";
  return 0;
}
