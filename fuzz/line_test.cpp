// snr.tmp: the first line within its 200-byte buffer, scanned as
// "pkts %s per %f snr %f db, rate: %s %s", and the texts the Diagnostic tab shows.
#include <cctype>

#include "FuzzSupport.h"
#include "core/LineTestResult.h"
#include "core/ResultFiles.h"
#include "diag/Diagnose.h"
#include "diag/NumberText.h"

using namespace quillex;
using namespace quillex::fuzz;

namespace {

std::size_t Characters(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

bool HasSpace(const std::string& text) {
  for (unsigned char c : text) {
    if (std::isspace(c) != 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in{std::string(AsText(data, size))};
  const std::optional<std::string> line = ReadFirstLine(in, LineTestLineBufferSize);
  FUZZ_CHECK(line->size() <= LineTestLineBufferSize - 1);

  const LineTestResult result = ParseLineTestResult(*line);
  FUZZ_CHECK(result.fields >= 0 && result.fields <= 5);
  FUZZ_CHECK(result.fields == 0 || line->find("pkts") != std::string::npos);
  FUZZ_CHECK((result.fields >= 1) == !result.packets.empty());
  FUZZ_CHECK(result.packets.empty() || line->find(result.packets) != std::string::npos);
  FUZZ_CHECK(!HasSpace(result.packets) && !HasSpace(result.rate1) && !HasSpace(result.rate2));
  FUZZ_CHECK(result.rate1.size() <= RateWordBufferSize - 1 && result.rate2.size() <= RateWordBufferSize - 1);
  // Fields after the first that did not match keep their start values.
  if (result.fields < 2) FUZZ_CHECK(result.per == 0.0f);
  if (result.fields < 3) FUZZ_CHECK(result.snr == 0.0f);
  if (result.fields < 4) FUZZ_CHECK(result.rate1.empty());
  if (result.fields < 5) FUZZ_CHECK(result.rate2.empty());

  // The SNR and PER fields show five characters at most, whatever the separator.
  for (const char* separator : {".", ",", "\xD9\xAB"}) {
    const DiagResultTexts texts = LineTestTexts(result, separator);
    FUZZ_CHECK(Characters(texts.snr) <= ShownNumberLength && !texts.snr.empty());
    FUZZ_CHECK(Characters(texts.per) <= ShownNumberLength && !texts.per.empty());
    FUZZ_CHECK(texts.pe == result.rate1 + result.rate2);
  }
  return 0;
}
