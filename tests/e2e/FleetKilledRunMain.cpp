// A program that runs a fleet and is then killed by the test: fleet_killed_run FOLDER
// MAC... runs one worker per target and prints "flashing N" as target N's flash starts.
#include <cstdio>
#include <string>
#include <vector>

#include "fleet/FleetList.h"
#include "fleet/FleetRun.h"

int main(int argc, char* argv[]) {
  if (argc < 3) return 2;
  quillex::FleetSettings settings;
  settings.appDir = argv[1];
  settings.currentIp = "192.0.2.2";
  settings.interfaceName = "eth-test";
  settings.frontEnd = quillex::FrontEnd::CommandLine;
  settings.workers = 0;
  std::string list;
  for (int i = 2; i < argc; ++i) list += std::string(argv[i]) + "\n";
  const std::vector<quillex::Mac> targets = quillex::FleetListTargets(quillex::ReadFleetList(list));
  if (targets.size() != static_cast<std::size_t>(argc - 2)) return 2;
  quillex::FleetRun run(settings, targets, [](const quillex::FleetEvent& event) {
    if (event.kind == quillex::FleetEvent::Kind::Tool && event.text == "program_flash.bat") {
      std::printf("flashing %zu\n", event.target);
      std::fflush(stdout);
    }
  });
  if (const auto problem = run.Start()) {
    std::fprintf(stderr, "%s\n", problem->c_str());
    return 1;
  }
  run.Wait();
  return 0;
}
