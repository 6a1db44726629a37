// The byte stream that turns a plain parameter file into its stored form and back.
//
// A 16-bit state starts at the seed; each byte is XORed with the state's high byte, and
// the state then advances by the scrambled form of that byte. Every key thus depends on
// all scrambled bytes before it. The output is exactly as long as the input: no header,
// no length, no checksum.
#pragma once

#include <cstdint>
#include <span>

namespace quillex {

// Plain bytes to scrambled bytes, in place.
void ScrambleBuffer(std::span<std::uint8_t> buffer);

// The inverse of ScrambleBuffer, in place.
void UnscrambleBuffer(std::span<std::uint8_t> buffer);

}  // namespace quillex
