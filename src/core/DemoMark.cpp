#include "core/DemoMark.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <fstream>
#include <system_error>
#include <vector>

namespace quillex {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t ReadLimit = 64u << 20;
constexpr std::size_t Piece = 64u << 10;

// True when `file` (a regular file, links followed) holds `needle` within its first
// ReadLimit bytes. Read in pieces into one buffer, each piece after the end of the one
// before (as long as the needle less one byte), so a needle across two pieces is found.
// Every job record asks this, once per target in a fleet: the buffer is made once and
// small, and the search skips ahead.
bool FileHolds(const fs::path& file, std::string_view needle) {
  std::error_code error;
  if (needle.empty() || !fs::is_regular_file(file, error)) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
  std::vector<char> buffer(needle.size() - 1 + Piece);
  std::size_t kept = 0;
  std::size_t read = 0;
  while (read < ReadLimit && in) {
    in.read(buffer.data() + kept, static_cast<std::streamsize>(Piece));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    read += got;
    const auto end = buffer.begin() + static_cast<std::ptrdiff_t>(kept + got);
    if (std::search(buffer.begin(), end, searcher) != end) return true;
    const std::size_t keep = std::min(kept + got, needle.size() - 1);
    std::memmove(buffer.data(), buffer.data() + kept + got - keep, keep);
    kept = keep;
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
