// The simulator's network file: any content is either a network or a NetworkError that
// says what is wrong; a network that loads writes back to a file that loads the same.
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "network_file.h"

using namespace quillex;
using namespace quillex::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto kernel = ScratchDir() / "Kernel";
  static const bool made = std::filesystem::create_directories(kernel);
  (void)made;
  WriteBytes(sim::NetworkPath(kernel), AsText(data, size));

  sim::Network network;
  try {
    network = sim::LoadNetwork(kernel);
  } catch (const sim::NetworkError& error) {
    FUZZ_CHECK(std::string(error.what()).find(sim::kNetworkFileName) != std::string::npos);
    return 0;
  }
  const nlohmann::json written = sim::NetworkToJson(network);
  sim::SaveNetwork(kernel, network);
  const sim::Network reloaded = sim::LoadNetwork(kernel);
  FUZZ_CHECK(sim::NetworkToJson(reloaded) == written);
  return 0;
}
