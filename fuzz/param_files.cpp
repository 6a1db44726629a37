// The parameter files on disk: preparing them from a stored file of any bytes writes
// exactly its plain form, and from a plain file alone makes the stored form first; the
// file the Download did not start from is never changed. (The byte stream itself is
// fuzzed in memory by the scrambler target.)
#include <vector>

#include "FuzzSupport.h"
#include "core/AppContext.h"
#include "upgrade/ParamFiles.h"
#include "upgrade/Scrambler.h"

using namespace quillex;
using namespace quillex::fuzz;

namespace {

std::string Transformed(std::string_view input, void (*transform)(std::span<std::uint8_t>)) {
  std::vector<std::uint8_t> bytes(input.begin(), input.end());
  transform(bytes);
  return {bytes.begin(), bytes.end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = AsText(data, size);
  const std::string scrambled = Transformed(input, ScrambleBuffer);
  const std::string unscrambled = Transformed(input, UnscrambleBuffer);
  FUZZ_CHECK(scrambled.size() == size && unscrambled.size() == size);
  FUZZ_CHECK(Transformed(scrambled, UnscrambleBuffer) == input);
  FUZZ_CHECK(Transformed(unscrambled, ScrambleBuffer) == input);

  static QuietUi ui;
  static AppContext ctx = [] {
    AppContext made(ui, ScratchDir());
    std::filesystem::create_directories(made.ToolDir());
    return made;
  }();
  static const auto stored = ScrambledParamPath(ctx);
  static const auto plain = PlainParamPath(ctx);
  ui.boxes = 0;

  // A stored file of any bytes: the plain file is what it decodes to, the stored one stays.
  WriteBytes(stored, input);
  FUZZ_CHECK(PrepareParamFiles(ctx));
  FUZZ_CHECK(ui.boxes == 0);
  FUZZ_CHECK(ReadBytes(plain) == unscrambled);
  FUZZ_CHECK(ReadBytes(stored) == input);
  RemoveParamText(ctx);
  FUZZ_CHECK(!ReadBytes(plain));

  // No stored file yet: it is made from the plain one, and the plain one comes back.
  FUZZ_CHECK(::unlink(stored.c_str()) == 0);
  WriteBytes(plain, input);
  FUZZ_CHECK(PrepareParamFiles(ctx));
  FUZZ_CHECK(ui.boxes == 1);  // the "Information" box
  FUZZ_CHECK(ReadBytes(stored) == scrambled);
  FUZZ_CHECK(ReadBytes(plain) == input);
  RemoveParamText(ctx);
  return 0;
}
