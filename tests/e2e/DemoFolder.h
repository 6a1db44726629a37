// A fresh demo folder made by the simulated tool set: Kernel/ with the tools and the
// demo network, Tool/ with the sample plain parameter file. Removed with the object.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "support/TestSupport.h"

namespace quillex::test {

class DemoFolder {
 public:
  DemoFolder() {
    const std::string command = "\"" QUILLEX_SIM "\" make-demo \"" + path().string() + "\" >/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot make a demo folder: " + command);
  }

  const std::filesystem::path& path() const { return dir_.path(); }

  // Changes the simulated network: `edit` gets the whole network file.
  void EditNetwork(const std::function<void(nlohmann::json&)>& edit) const {
    const auto file = path() / "Kernel" / "network.json";
    nlohmann::json network = nlohmann::json::parse(ReadFile(file));
    edit(network);
    WriteFile(file, network.dump(2));
  }

  // The demo's A target, the one wired to the PC.
  static nlohmann::json& TargetA(nlohmann::json& network) { return network["targets"][0]; }

 private:
  TempDir dir_;
};

}  // namespace quillex::test
