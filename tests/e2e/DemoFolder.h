// A fresh demo folder made by the simulated tool set: Kernel/ with the tools and the
// demo network, Tool/ with the sample plain parameter file. Removed with the object.
// `name` (UTF-8) puts the demo one folder further down, in a folder of that name.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "core/PathText.h"
#include "platform/process.h"
#include "support/TestSupport.h"

namespace quillex::test {

class DemoFolder {
 public:
  explicit DemoFolder(const std::string& name = {}) : root_(name.empty() ? dir_.path() : dir_.path() / PathFromText(name)) {
#ifdef _WIN32
    // Started as the utility starts its tools, so the folder's name reaches it whole.
    const std::string arguments = "make-demo \"" + PathText(root_) + "\"";
    auto child = platform::StartProcess(PathFromText(QUILLEX_SIM), arguments, dir_.path());
    const auto result = child ? child->WaitFor(std::chrono::minutes(1)) : platform::WaitResult{platform::WaitState::Failed};
    if (result.state != platform::WaitState::Exited || result.exitCode != 0)
      throw std::runtime_error("cannot make a demo folder: " QUILLEX_SIM " " + arguments);
#else
    const std::string command = "\"" QUILLEX_SIM "\" make-demo \"" + root_.string() + "\" >/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot make a demo folder: " + command);
#endif
  }

  const std::filesystem::path& path() const { return root_; }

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
  std::filesystem::path root_;
};

}  // namespace quillex::test
