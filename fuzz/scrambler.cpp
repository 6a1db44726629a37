// The parameter file's byte stream: scrambling then unscrambling gives the bytes back,
// the other way round too, and the length never changes.
#include <vector>

#include "FuzzSupport.h"
#include "upgrade/Scrambler.h"

using namespace quillex;
using namespace quillex::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> input(data, data + size);
  std::vector<std::uint8_t> bytes = input;
  ScrambleBuffer(bytes);
  FUZZ_CHECK(bytes.size() == size);
  UnscrambleBuffer(bytes);
  FUZZ_CHECK(bytes == input);

  UnscrambleBuffer(bytes);
  FUZZ_CHECK(bytes.size() == size);
  ScrambleBuffer(bytes);
  FUZZ_CHECK(bytes == input);
  return 0;
}
