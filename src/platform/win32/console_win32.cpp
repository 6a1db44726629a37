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

bool StandardInputIsTerminal() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  // A console's input answers GetConsoleMode; the null device is a character device too,
  // so the file type alone cannot tell.
  return input != nullptr && input != INVALID_HANDLE_VALUE && ::GetConsoleMode(input, &mode) != 0;
}

}  // namespace quillex::platform
