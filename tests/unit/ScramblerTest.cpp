/*
 * Checks that ScrambleBuffer and UnscrambleBuffer, which change a buffer in place, undo each other
 * at many lengths, that equal input gives equal output on each call, and that one fixed pair of
 * buffers holds. The random bytes come from fixed seeds, so a failing length comes back on the
 * next run.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "upgrade/Scrambler.h"

namespace quillex {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes RandomBytes(std::mt19937& random, std::size_t length) {
  // Draws int and narrows it, since the standard does not allow a byte type as the distribution's
  // result type.
  std::uniform_int_distribution<int> byte(0, 255);
  Bytes bytes(length);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(random));
  return bytes;
}

TEST(ScramblerTest, UnscrambleRestoresEveryBuffer) {
  std::mt19937 random(20070109);
  std::vector<std::size_t> lengths{0, 1, 2, 255, 256, 1 << 20};
  std::uniform_int_distribution<std::size_t> anyLength(0, 4096);
  for (int i = 0; i < 200; ++i) lengths.push_back(anyLength(random));

  for (const std::size_t length : lengths) {
    SCOPED_TRACE(length);
    const Bytes plain = RandomBytes(random, length);
    Bytes buffer = plain;
    ScrambleBuffer(buffer);
    // An empty buffer cannot change and a very short one could match by chance, so a difference is
    // demanded only from 16 bytes up.
    if (length >= 16) {
      EXPECT_NE(buffer, plain);
    }
    UnscrambleBuffer(buffer);
    EXPECT_EQ(buffer, plain);
  }
}

TEST(ScramblerTest, EveryCallStartsFromTheSeed) {
  std::mt19937 random(7);
  const Bytes plain = RandomBytes(random, 1000);
  Bytes first = plain;
  Bytes second = plain;
  ScrambleBuffer(first);
  ScrambleBuffer(second);
  EXPECT_EQ(first, second);
}

// Stored parameter files already in the field must stay readable: this pins the stream
// and its three constants.
TEST(ScramblerTest, KnownVector) {
  const Bytes plain{'m', 'o', 'd', 'e', 'l', '=', 'Q', 'u', 'i', 'l', 'l', 'e', 'x', '5', '\r', '\n', 0x00, 0xFF};
  const Bytes scrambled{0x37, 0x0D, 0x9A, 0x3E, 0x83, 0xE5, 0x40, 0x35, 0x80,
                        0xAD, 0x20, 0x18, 0x31, 0xD5, 0x8C, 0x78, 0xBB, 0x88};
  Bytes buffer = plain;
  ScrambleBuffer(buffer);
  EXPECT_EQ(buffer, scrambled);
  UnscrambleBuffer(buffer);
  EXPECT_EQ(buffer, plain);
}

}  // namespace
}  // namespace quillex
