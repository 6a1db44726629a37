// The simulator's own commands, run when the program is called by its own name rather
// than by a Kernel tool's: show the network, restore the demo network, link the tools
// into a Kernel folder, and assemble a whole demo folder.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace quillex::sim {

// `args` are the words after the program name; `program` is this program's absolute path,
// which the tool links point at. Returns the exit code.
int RunCommand(const std::vector<std::string>& args, const std::filesystem::path& program, std::ostream& out,
               std::ostream& err);

}  // namespace quillex::sim
