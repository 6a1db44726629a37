/*
 * Joins four bytes with dots; std::to_string prints each as a number, not a character.
 */
#include "platform/ipv4_text.h"

namespace quillex::platform {

std::string Ipv4Text(const std::array<std::uint8_t, 4>& bytes) {
  return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
         std::to_string(bytes[3]);
}

}  // namespace quillex::platform
