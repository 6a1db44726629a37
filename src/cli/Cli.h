// quillex-cli: the window's commands from a command line, for scripts and for upgrading
// a fleet of targets from a list. Plain C++ over the same commands as the window; links
// no Qt.
#pragma once

#include <ostream>

#include "net/NetworkPort.h"

namespace quillex::cli {

// Exit statuses, as --help and the README list them.
enum ExitStatus : int {
  ExitOk = 0,           // every target succeeded
  ExitFailed = 1,       // a command failed (in a fleet: at least one target)
  ExitUsage = 2,        // a bad argument, named in the message
  ExitNotReady = 3,     // the interface is not ready or has no address
};

// Runs one command line (argv[0] is the program) against `network`; output and errors go
// to `out` and `err`. Returns the exit status.
int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err, NetworkPort& network);

}  // namespace quillex::cli
