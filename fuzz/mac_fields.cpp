// The MAC edit fields: reading a tab's fields into the shared bytes, and the + / - steps.
#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>

#include "FuzzSupport.h"
#include "core/AppContext.h"
#include "core/MacFields.h"

using namespace quillex;
using namespace quillex::fuzz;

namespace {

bool IsByteText(const std::string& text) {
  return text.size() == 2 && std::isxdigit(static_cast<unsigned char>(text[0])) != 0 &&
         std::isxdigit(static_cast<unsigned char>(text[1])) != 0 && std::islower(static_cast<unsigned char>(text[0])) == 0 &&
         std::islower(static_cast<unsigned char>(text[1])) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  QuietUi ui;
  AppContext ctx(ui, ScratchDir());
  ctx.Interfaces[1].IpText = "192.0.2.2";
  const int row = in.ConsumeIntegralInRange<int>(-2, 11);
  std::array<std::string, 12> fields;
  for (std::string& field : fields) field = in.ConsumeRandomLengthString(6);

  const Mac before = ctx.RemoteMac;
  const bool read = ReadDiagTargets(ctx, row, fields);
  FUZZ_CHECK(ui.boxes == (read ? 0 : 1));
  if (row != 1) FUZZ_CHECK(!read);
  if (read) {
    // Every field was two hex digits, and each byte is its value.
    for (std::size_t i = 0; i < fields.size(); ++i) {
      FUZZ_CHECK(fields[i].size() == 2);
      const Mac& mac = i < 6 ? ctx.LocalMac : ctx.RemoteMac;
      FUZZ_CHECK(mac.bytes[i % 6] == std::stoul(fields[i], nullptr, 16));
    }
  } else if (ctx.CurrentIp.empty()) {
    FUZZ_CHECK(ctx.RemoteMac == before);
  }

  // + then - (and - then +) gives back a field that holds a byte; a field that is not
  // hexadecimal is refused by both.
  for (const std::string& field : fields) {
    const auto up = IncrementMacByte(field);
    const auto down = DecrementMacByte(field);
    const auto value = ReadHexField(field);
    FUZZ_CHECK(up.has_value() == value.has_value() && down.has_value() == value.has_value());
    if (!value) {
      FUZZ_CHECK(InvalidIntegerMessage(field).find(field) != std::string::npos);
      continue;
    }
    FUZZ_CHECK(IsByteText(*up) && IsByteText(*down));
    if (*value <= 0xFF) {
      FUZZ_CHECK(DecrementMacByte(*up) == HexByteText(static_cast<std::uint8_t>(*value)));
      FUZZ_CHECK(IncrementMacByte(*down) == HexByteText(static_cast<std::uint8_t>(*value)));
    }
  }
  return 0;
}
