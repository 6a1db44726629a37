/*
 * Moves the real standard output onto a private stream and points descriptor 1 at standard error,
 * so ordinary prints no longer reach it.
 */
#include <fcntl.h>
#include <unistd.h>

#include "platform/console.h"

namespace quillex::platform {

std::FILE* ReserveStandardOutput() {
  // Text buffered earlier must leave before descriptor 1 changes, or it would land on standard
  // error.
  std::fflush(stdout);
  const int ours = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (ours < 0) return stdout;
  if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    ::close(ours);
    return stdout;
  }
  std::FILE* stream = ::fdopen(ours, "w");
  if (stream == nullptr) {
    ::dup2(ours, STDOUT_FILENO);
    ::close(ours);
    return stdout;
  }
  return stream;
}

bool StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

}  // namespace quillex::platform
