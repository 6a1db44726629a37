/*
 * Tells a simulated Kernel from a real one by looking at files alone. IdentifyKernel gathers two
 * independent findings, the mark file and the identity line inside read.exe; Mismatch compares
 * them, and DemoColumnText puts a disagreement ahead of the plain yes or no.
 */
#include "core/DemoMark.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

namespace quillex {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t ReadLimit = 64u << 20;
constexpr std::size_t Piece = 1u << 20;

// True when `file` (a regular file, links followed) holds `needle` within its first
// ReadLimit bytes. Read in pieces, each kept with the end of the one before, so a needle
// across two pieces is found.
bool FileHolds(const fs::path& file, std::string_view needle) {
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::vector<char> buffer;
  std::size_t read = 0;
  while (read < ReadLimit && in) {
    // An overlap of one byte less than the needle is enough, since a needle lying wholly in the
    // old buffer was found already. SimulatorIdentity has 56 characters, so 55 bytes are carried
    // over. The needle must not be empty, or the subtraction wraps.
    const std::size_t kept = std::min(buffer.size(), needle.size() - 1);
    buffer.erase(buffer.begin(), buffer.end() - static_cast<std::ptrdiff_t>(kept));
    buffer.resize(kept + Piece);
    in.read(buffer.data() + kept, static_cast<std::streamsize>(Piece));
    const auto got = static_cast<std::size_t>(in.gcount());
    // Cuts off the unfilled end after a short read, so the search sees only bytes of the file.
    buffer.resize(kept + got);
    read += got;
    if (std::search(buffer.begin(), buffer.end(), needle.begin(), needle.end()) != buffer.end()) return true;
    if (got == 0) break;
  }
  return false;
}

}  // namespace

std::string KernelIdentity::Mismatch() const {
  if (marked && !simulatedTools) return "the simulated-targets mark is there, but the tools are not the simulator's";
  if (!marked && simulatedTools) return "the tools are the simulator's, but the simulated-targets mark is missing";
  return {};
}

KernelIdentity IdentifyKernel(const fs::path& appDir) {
  KernelIdentity identity;
  std::error_code error;
  identity.marked = fs::is_regular_file(appDir / "Kernel" / SimulatedKernelMark, error);
  // A read.exe that is missing or can't be opened counts as not simulated.
  identity.simulatedTools = FileHolds(appDir / "Kernel" / "read.exe", SimulatorIdentity);
  return identity;
}

bool HoldsSimulatedKernel(const fs::path& appDir) { return IdentifyKernel(appDir).simulatedTools; }

std::string DemoColumnText(const KernelIdentity& identity) {
  const std::string mismatch = identity.Mismatch();
  if (!mismatch.empty()) return "mismatch: " + mismatch;
  return identity.simulatedTools ? "yes" : "no";
}

}  // namespace quillex
