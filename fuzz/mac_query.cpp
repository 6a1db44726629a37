// query_address.tmp: one address read as "%X:%X:%X:%X:%X:%X".
#include <cctype>

#include "FuzzSupport.h"
#include "core/ResultFiles.h"
#include "core/ScannedMac.h"

using namespace quillex;
using namespace quillex::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<std::string> content = TextModeText(AsText(data, size));

  std::size_t pos = 0;
  const ScannedMac address = ScanColonMac(*content, pos);
  FUZZ_CHECK(address.count >= 0 && address.count <= 6);
  FUZZ_CHECK(pos <= content->size());
  // Numbers the scan did not reach must stay zero: with a count of 2, entries 2 to 5 are checked.
  for (std::size_t i = static_cast<std::size_t>(address.count); i < 6; ++i) FUZZ_CHECK(address.numbers[i] == 0);
  if (!address.Complete()) return 0;

  const Mac mac = address.ToMac();
  // A scanned number may be wider than a byte; only its low eight bits go into the address, so 1FF
  // becomes FF.
  for (std::size_t i = 0; i < 6; ++i) FUZZ_CHECK(mac.bytes[i] == (address.numbers[i] & 0xFFu));

  // The logged text: six upper-case numbers of two digits or more, and it reads back as
  // the same address.
  const std::string text = address.Text();
  int colons = 0;
  for (char c : text) {
    if (c == ':') ++colons;
    else FUZZ_CHECK(std::isxdigit(static_cast<unsigned char>(c)) != 0 && std::islower(static_cast<unsigned char>(c)) == 0);
  }
  FUZZ_CHECK(colons == 5);
  // Shortest is six pairs and five colons, 17; longest is eight digits for each number, 53.
  FUZZ_CHECK(text.size() >= 17 && text.size() <= 6 * 8 + 5);
  std::size_t again = 0;
  const ScannedMac reread = ScanColonMac(text, again);
  // Compares the full numbers, not the bytes, so text cut to two digits would fail for 1FF.
  FUZZ_CHECK(reread.Complete() && reread.numbers == address.numbers && again == text.size());
  FUZZ_CHECK(MacColonText(mac).size() == 17);
  return 0;
}
