// The three constants of the parameter-file scrambler. They only keep the stored
// parameter file from being read or edited as plain text; they protect nothing else.
// Changing any of them makes every stored parameter file written before unreadable.
#pragma once

#include <cstdint>

namespace quillex {

inline constexpr std::uint16_t ScrambleSeed = 0x5A3C;
inline constexpr std::uint16_t ScrambleMultiplier = 0x6D2B;
inline constexpr std::uint16_t ScrambleAddend = 0x3A1F;

}  // namespace quillex
