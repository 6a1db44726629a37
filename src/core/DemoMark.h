// How the program knows that a folder's Kernel is the simulated tool set: by what its
// tools are, and by the mark the simulator leaves. The simulator carries a fixed identity
// line (its --identify answer), which is looked for in Kernel's read.exe without running
// anything; the simulator writes a mark file into every Kernel folder it fills. The tools
// decide: a Kernel whose tools are the simulator's is the demo, and both front ends say,
// wherever a result shows, that its targets are simulated. When the mark and the tools
// disagree (a mark copied into a real Kernel, a demo whose mark was deleted) that is said
// too, in the status bar, on the command line and in the job record.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quillex {

// The mark's name inside Kernel (the simulator writes the same name).
inline constexpr std::string_view SimulatedKernelMark = "simulated-targets.txt";

// The line the simulator answers `--identify` with; it lies in the simulator's program
// file as it is, so reading the file finds it.
inline constexpr std::string_view SimulatorIdentity = "quillex-sim identity: simulated targets, no real upgrade";

// The words both front ends show while the tools are simulated.
inline constexpr std::string_view DemoCaptionSuffix = " (Demo: simulated targets)";
inline constexpr std::string_view DemoStatusText = "Demo: simulated targets";
inline constexpr std::string_view DemoConsoleText = "Demo: the targets are simulated; nothing real is upgraded.";

struct KernelIdentity {
  bool marked = false;          // Kernel holds the mark file
  bool simulatedTools = false;  // Kernel's read.exe is the simulator
  // Why the mark and the tools disagree, as a clause; empty when they agree.
  std::string Mismatch() const;
};

// What `appDir`'s Kernel is. Reads read.exe (through a link, a regular file only, at
// most its first 64 MiB) and looks for the mark; runs nothing.
KernelIdentity IdentifyKernel(const std::filesystem::path& appDir);

// True when `appDir`'s Kernel tools are the simulator's.
bool HoldsSimulatedKernel(const std::filesystem::path& appDir);

// The job record's Demo column: "yes", "no", or "mismatch: " and why.
std::string DemoColumnText(const KernelIdentity& identity);

}  // namespace quillex
