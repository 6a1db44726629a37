// quillex-sim: the stand-in Kernel tool set. Called through a link named like a tool it
// is that tool; called by its own name it runs one of its commands.
#include "commands.h"
#include "network.h"
#include "tools.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;
using namespace quillex::sim;

int main(int argc, char** argv) {
    const std::string invoked = argc > 0 && argv[0] ? argv[0] : "quillex-sim";
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    const std::string name = fs::path(invoked).filename().string();

    if (!IsToolName(name)) {
        std::error_code error;
        fs::path program = fs::read_symlink("/proc/self/exe", error);
        if (error) program = fs::absolute(invoked);
        return RunCommand(args, program, std::cout, std::cerr);
    }

    // The tools live in the Kernel folder beside their links: a tool started by path finds
    // its network there, one started by bare name in the folder it was started in. The link
    // is not followed, so every Kernel folder has a network of its own.
    const fs::path kernelDir = invoked.find('/') != std::string::npos ? fs::path(invoked).parent_path() : fs::path(".");
    std::optional<double> speed;
    if (const char* text = std::getenv("QUILLEX_SIM_SPEED"); text && *text) {
        speed = ParseSpeed(text);
        if (!speed) {
            std::cerr << name << ": QUILLEX_SIM_SPEED=\"" << text << "\" is not a number above 0\n";
            return kExitSetup;
        }
    }
    return RunTool(name, args, {kernelDir, speed, std::cout, std::cerr});
}
