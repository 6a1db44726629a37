// get_devinf.tmp: the first line within the 512-byte device information buffer, the
// hardware value between "hw=" and " pin=", and the configuration words made of it.
#include <algorithm>

#include "FuzzSupport.h"
#include "core/AppContext.h"
#include "core/ResultFiles.h"
#include "upgrade/HardwareCheck.h"

using namespace quillex;
using namespace quillex::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in{std::string(AsText(data, size))};
  const std::optional<std::string> line = ReadFirstLine(in, DeviceInfoBufferSize);
  FUZZ_CHECK(line->size() <= DeviceInfoBufferSize - 1);
  FUZZ_CHECK(line->find('\0') == std::string::npos);

  const std::string value = HardwareConfigValue(*line);
  FUZZ_CHECK(value.size() <= line->size());
  FUZZ_CHECK(line->find(value) != std::string::npos);

  // Three words within their widths, joined by "_"; composing the same words again, as
  // "%s %s #%s" reads them, gives the same name.
  const std::string config = ComposeHardwareConfig(value);
  FUZZ_CHECK(config.size() <= 19 + 11 + 11 + 2);
  FUZZ_CHECK(std::count(config.begin(), config.end(), '_') >= 2);
  const auto first = config.find('_');
  const auto last = config.rfind('_');
  if (first != last && config.find('_', first + 1) == last) {
    const std::string a = config.substr(0, first);
    const std::string b = config.substr(first + 1, last - first - 1);
    const std::string c = config.substr(last + 1);
    if (!a.empty() && !b.empty() && !c.empty()) FUZZ_CHECK(ComposeHardwareConfig(a + " " + b + " #" + c) == config);
  }
  return 0;
}
