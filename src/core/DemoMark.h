// How the program knows that a folder's Kernel is the simulated tool set: the simulator
// writes a mark file into every Kernel folder it fills, and nothing else writes one, so
// a real tool set is never taken for the demo. While the mark is there both front ends
// say, wherever a result shows, that the targets are simulated.
#pragma once

#include <filesystem>
#include <string_view>

namespace quillex {

// The mark's name inside Kernel (the simulator writes the same name).
inline constexpr std::string_view SimulatedKernelMark = "simulated-targets.txt";

// The words both front ends show while the mark is there.
inline constexpr std::string_view DemoCaptionSuffix = " (Demo: simulated targets)";
inline constexpr std::string_view DemoStatusText = "Demo: simulated targets";
inline constexpr std::string_view DemoConsoleText = "Demo: the targets are simulated; nothing real is upgraded.";

// True when `appDir`'s Kernel holds the mark.
bool HoldsSimulatedKernel(const std::filesystem::path& appDir);

}  // namespace quillex
