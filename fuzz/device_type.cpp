// get_device_type.tmp: the whole file in text mode, then "%X" for the device type.
#include <cerrno>
#include <cstdlib>

#include "FuzzSupport.h"
#include "core/ResultFiles.h"

using namespace quillex;
using namespace quillex::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view raw = AsText(data, size);
  const std::optional<std::string> content = TextModeText(raw);
  FUZZ_CHECK(content->size() <= raw.size());
  FUZZ_CHECK(content->find("\r\n") == std::string::npos || raw.find("\r\r\n") != std::string::npos);

  // Compared with the C library's own conversion on the same text, which stops at a NUL.
  const std::string cText(content->c_str());
  char* end = nullptr;
  errno = 0;
  const unsigned long long reference = std::strtoull(cText.c_str(), &end, 16);
  const bool overflow = errno == ERANGE;
  const auto number = ScanHexNumber(*content);
  if (end == cText.c_str()) {
    FUZZ_CHECK(!number.has_value());
  } else {
    FUZZ_CHECK(number.has_value());
    if (!overflow) FUZZ_CHECK(*number == static_cast<std::uint32_t>(reference));
  }

  std::size_t pos = 0;
  const auto again = ScanHexNumberAt(*content, pos);
  FUZZ_CHECK(again == number);
  FUZZ_CHECK(pos <= content->size());
  FUZZ_CHECK((pos == 0) == !again.has_value());
  return 0;
}
