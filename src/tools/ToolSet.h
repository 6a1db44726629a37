// The Kernel tool set as a whole: which tools the commands need, and which of them a
// work folder lacks. For a check before any command runs (--self-check).
#pragma once

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace quillex {

struct KernelToolUse {
  std::string_view tool;      // its file name in Kernel
  std::string_view commands;  // the commands that run it
};

// Every tool of the set, in the order the commands first run them.
std::span<const KernelToolUse> KernelToolSet();

// The tools of the set that `appDir`/Kernel does not hold (all of them when Kernel is
// missing or not a folder).
std::vector<KernelToolUse> MissingKernelTools(const std::filesystem::path& appDir);

}  // namespace quillex
