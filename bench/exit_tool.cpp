// The tool of the exit-to-return figure: writes the monotonic clock to the file named on
// its command line and exits at once. A small program, as the shell that runs a batch
// file is: a tool linked with the whole GUI library spends milliseconds of its own in
// the kernel tearing down its address space after its last write, which is no part of
// the wait being measured.
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

int main(int argc, char* argv[]) {
  if (argc < 2) return 2;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  {
    std::ofstream stamp(argv[1]);
    stamp << std::chrono::duration_cast<std::chrono::nanoseconds>(
                 std::chrono::steady_clock::now().time_since_epoch())
                 .count();
  }
  _exit(0);
}
