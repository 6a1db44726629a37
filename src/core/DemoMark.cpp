#include "core/DemoMark.h"

#include <system_error>

namespace quillex {

bool HoldsSimulatedKernel(const std::filesystem::path& appDir) {
  std::error_code error;
  return std::filesystem::is_regular_file(appDir / "Kernel" / SimulatedKernelMark, error);
}

}  // namespace quillex
