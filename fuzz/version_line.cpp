// verinfo.txt: the first line, cut at the 40-byte version buffer, read in text mode.
#include "FuzzSupport.h"
#include "core/AppContext.h"
#include "core/ResultFiles.h"
#include "target/VersionText.h"

using namespace quillex;
using namespace quillex::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view raw = AsText(data, size);
  std::istringstream in{std::string(raw)};
  const std::optional<std::string> line = ReadFirstLine(in, VersionTextBufferSize);
  FUZZ_CHECK(line->size() <= VersionTextBufferSize - 1);

  // The same line taken from the whole text: up to and with the first LF, within the
  // buffer, and ending at a NUL as a C string does.
  const std::string text = TextMode(raw);
  const auto lineFeed = text.find('\n');
  std::string expected = text.substr(0, lineFeed == std::string::npos ? text.size() : lineFeed + 1);
  expected = expected.substr(0, VersionTextBufferSize - 1);
  expected = expected.substr(0, expected.find('\0'));
  FUZZ_CHECK(*line == expected);

  std::string version = *line;
  RemoveTrailingLineFeed(version);
  FUZZ_CHECK(version.find('\n') == std::string::npos);
  TargetRecord target;
  target.DeviceInfo = "dev=Quillex5 hw=Phone 4-20 #1.0 pin=4\n";
  const std::string shown = FormatVersionText(version, target);
  FUZZ_CHECK(shown.empty() == version.empty());
  return 0;
}
