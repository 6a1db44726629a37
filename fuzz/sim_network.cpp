// The simulator's network file: any content is either a network or a NetworkError that
// says what is wrong; a network that loads writes back to a file that loads the same.
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "network_file.h"

using namespace quillex;
using namespace quillex::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The file's text as LoadNetwork reads it; the file itself is written only for the
  // networks that load, to check the way back through the real file. Any other
  // exception than NetworkError escapes and is a finding.
  sim::Network network;
  try {
    network = sim::NetworkFromText(AsText(data, size), "network.json");
  } catch (const sim::NetworkError& error) {
    FUZZ_CHECK(std::string_view(error.what()).starts_with("network.json"));
    return 0;
  }
  static const auto kernel = [] {
    const auto made = ScratchDir() / "Kernel";
    std::filesystem::create_directories(made);
    return made;
  }();
  const nlohmann::json written = sim::NetworkToJson(network);
  sim::SaveNetwork(kernel, network);
  const sim::Network reloaded = sim::LoadNetwork(kernel);
  FUZZ_CHECK(sim::NetworkToJson(reloaded) == written);
  return 0;
}
