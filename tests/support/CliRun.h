// quillex-cli run in the test's own process, on a folder, with what it wrote kept; and
// the small readers of its JSON output and of a simulated network that its tests share.
#pragma once

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/Cli.h"
#include "core/PathText.h"

namespace quillex::test {

// Runs quillex-cli with `args` after "--folder <folder>"; its standard output and error
// go to `out` and `err`. Returns its exit status.
inline int RunCliIn(const std::filesystem::path& folder, std::vector<std::string> args, NetworkPort& network,
                    std::string& out, std::string& err) {
  args.insert(args.begin(), {"quillex-cli", "--folder", PathText(folder)});
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::ostringstream outStream, errStream;
  const int status = cli::RunCli(static_cast<int>(argv.size()), argv.data(), outStream, errStream, network);
  out = outStream.str();
  err = errStream.str();
  return status;
}

// One JSON value a line; throws on a line that is not JSON.
inline std::vector<nlohmann::json> JsonLines(const std::string& text) {
  std::vector<nlohmann::json> records;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) records.push_back(nlohmann::json::parse(line));
  return records;
}

// The target of a simulated network with that MAC text; throws when there is none.
inline nlohmann::json& TargetNamed(nlohmann::json& network, const std::string& mac) {
  for (nlohmann::json& target : network["targets"]) {
    if (target["mac"] == mac) return target;
  }
  throw std::runtime_error("no target " + mac);
}

}  // namespace quillex::test
