#include <windows.h>

#include <io.h>

#include "platform/console.h"

namespace quillex::platform {

std::FILE* ReserveStandardOutput() {
  std::fflush(stdout);
  const int ours = ::_dup(_fileno(stdout));
  if (ours < 0) return stdout;
  std::FILE* stream = ::_fdopen(ours, "w");
  if (stream == nullptr) {
    ::_close(ours);
    return stdout;
  }
  // Children take the process's standard handles, not the C library's descriptors.
  ::SetStdHandle(STD_OUTPUT_HANDLE, ::GetStdHandle(STD_ERROR_HANDLE));
  ::_dup2(_fileno(stderr), _fileno(stdout));
  return stream;
}

}  // namespace quillex::platform
