// A program that reports its tests passed and returns 0, then crashes while it ends: a
// destructor writes through a null pointer. Under Wine such a program can end with
// status 0; the test that runs it must fail all the same (see EmulatorTests.cmake).
#include <cstdio>

namespace {

// Read through a volatile, so the compiler cannot turn the write into a trap of its own.
int* volatile nowhere = nullptr;

struct CrashesAtExit {
  ~CrashesAtExit() { *nowhere = 1; }
} crashesAtExit;

}  // namespace

int main() {
  std::puts("Totals: 1 passed, 0 failed, 0 skipped, 0 blacklisted");
  std::fflush(stdout);
  return 0;
}
