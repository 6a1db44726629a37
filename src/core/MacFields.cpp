/*
 * Reads MAC edit fields into the context's shared addresses and steps a single field up or down.
 * Both tabs go through ReadTargets, which settles the interface address first, then checks field
 * lengths, then converts.
 */
#include "core/MacFields.h"

#include <span>

namespace quillex {

namespace {

// Characters, not bytes: a field holding one non-ASCII character is one character long.
std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char c : text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the two bytes C3 A9
    // count as one character.
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

bool ReadTargets(AppContext& ctx, int interfaceIndex, std::span<const std::string> fields,
                 std::span<Mac* const> macs) {
  // Cleared first so that an index out of range ends in the error below instead of keeping the
  // previous address.
  ctx.CurrentIp.clear();
  if (interfaceIndex >= 0 && static_cast<std::size_t>(interfaceIndex) < ctx.Interfaces.size()) {
    ctx.CurrentIp = ctx.Interfaces[static_cast<std::size_t>(interfaceIndex)].IpText;
  }
  if (ctx.CurrentIp.empty()) {
    ShowError(ctx.ui, "Can't get the Interface IP");
    return false;
  }
  // Lengths are checked for all fields before any byte is written, so a wrong length leaves the
  // MACs untouched.
  for (const std::string& field : fields) {
    if (CharacterCount(field) != 2) {
      ShowError(ctx.ui, "Invalid MAC Address");
      return false;
    }
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto value = ReadHexField(fields[i]);
    if (!value) {
      ShowError(ctx.ui, "Invalid MAC Address");
      return false;
    }
    // Six fields fill one MAC: field index 7 goes to macs[1], byte 1. Two hex digits give at most
    // 255, so the cast loses nothing.
    macs[i / 6]->bytes[i % 6] = static_cast<std::uint8_t>(*value);
  }
  return true;
}

std::optional<std::string> StepMacByte(std::string_view text, int step) {
  const auto value = ReadHexField(text);
  if (!value) return std::nullopt;
  // Fields hold at most two digits, so the value is a byte; wrap like one.
  long long next = static_cast<long long>(*value) + step;
  // "FF" plus one gives 256 and becomes "00"; "00" minus one gives -1 and becomes "FF".
  if (next >= 256) next = 0;
  if (next < 0) next = 255;
  return HexByteText(static_cast<std::uint8_t>(next));
}

}  // namespace

bool ReadUpgradeTarget(AppContext& ctx, int interfaceIndex, const std::array<std::string, 6>& fields) {
  Mac* const macs[] = {&ctx.UpgradeMac};
  return ReadTargets(ctx, interfaceIndex, fields, macs);
}

bool ReadDiagTargets(AppContext& ctx, int interfaceIndex, const std::array<std::string, 12>& fields) {
  Mac* const macs[] = {&ctx.LocalMac, &ctx.RemoteMac};
  return ReadTargets(ctx, interfaceIndex, fields, macs);
}

std::optional<std::string> IncrementMacByte(std::string_view text) { return StepMacByte(text, +1); }

std::optional<std::string> DecrementMacByte(std::string_view text) { return StepMacByte(text, -1); }

std::string InvalidIntegerMessage(std::string_view text) {
  return "'0x" + std::string(text) + "' is not a valid integer value";
}

}  // namespace quillex
