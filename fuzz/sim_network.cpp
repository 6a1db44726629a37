// The simulator's network file: any content is either a network or a NetworkError that
// says what is wrong; a network that loads writes back to a file that loads the same.
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "network_file.h"

using namespace quillex;
using namespace quillex::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The file's text as LoadNetwork parses it; the file itself is written only for the
  // networks that load, to check the way back through the real file.
  sim::Network network;
  try {
    network = sim::NetworkFromJson(nlohmann::json::parse(AsText(data, size)));
  } catch (const nlohmann::json::parse_error&) {
    return 0;
  } catch (const sim::NetworkError& error) {
    FUZZ_CHECK(std::string(error.what()).size() > 0);
    return 0;
  }
  const auto kernel = ScratchDir() / "Kernel";
  std::filesystem::create_directories(kernel);
  const nlohmann::json written = sim::NetworkToJson(network);
  sim::SaveNetwork(kernel, network);
  const sim::Network reloaded = sim::LoadNetwork(kernel);
  FUZZ_CHECK(sim::NetworkToJson(reloaded) == written);
  return 0;
}
