/*
 * Both directions run the same key stream from ScrambleSeed, so a buffer must be handed over
 * whole: a second call starts the stream again instead of continuing it.
 */
#include "upgrade/Scrambler.h"

#include "upgrade/ScrambleKey.h"

namespace quillex {

namespace {

std::uint8_t KeyByte(std::uint16_t state) { return static_cast<std::uint8_t>(state >> 8); }

// Computed in 32 bits so the product cannot overflow; only the low 16 bits are kept.
std::uint16_t NextState(std::uint16_t state, std::uint8_t scrambledByte) {
  const std::uint32_t next = (std::uint32_t{state} + scrambledByte) * ScrambleMultiplier + ScrambleAddend;
  return static_cast<std::uint16_t>(next & 0xFFFFu);
}

}  // namespace

void ScrambleBuffer(std::span<std::uint8_t> buffer) {
  std::uint16_t state = ScrambleSeed;
  for (std::uint8_t& byte : buffer) {
    // With the seed 0x5A3C the first key is 0x5A, so a first byte 0x41 becomes 0x1B.
    byte = static_cast<std::uint8_t>(byte ^ KeyByte(state));
    state = NextState(state, byte);
  }
}

void UnscrambleBuffer(std::span<std::uint8_t> buffer) {
  std::uint16_t state = ScrambleSeed;
  for (std::uint8_t& byte : buffer) {
    // Kept because the next line overwrites it, and the state must advance by the scrambled byte,
    // as it did in ScrambleBuffer.
    const std::uint8_t scrambled = byte;
    byte = static_cast<std::uint8_t>(byte ^ KeyByte(state));
    state = NextState(state, scrambled);
  }
}

}  // namespace quillex
