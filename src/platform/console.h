// Standard output kept for a console program's own lines. Programs that this process
// starts inherit its standard handles, and a tool's chatter would land between the lines
// (or the JSON records) a script reads; after this call their output goes to standard
// error instead, and the program writes its own output to the stream returned.
#pragma once

#include <cstdio>

namespace quillex::platform {

// Call once, before any program is started. Returns the stream that now stands for the
// original standard output (stdout itself when it could not be set aside).
std::FILE* ReserveStandardOutput();

// True when the process's standard input is a terminal (a console on Windows), where a
// person can type; false for a file, a pipe or the null device.
bool StandardInputIsTerminal();

}  // namespace quillex::platform
