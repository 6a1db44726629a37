// The dotted text of an IPv4 address read as four bytes. Shared by every backend that
// gets addresses as raw bytes (the capture devices on both systems, the Linux adapter
// table); no OS header, so it builds the same for each.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quillex::platform {

// The bytes in network order, each as a decimal number: {192, 0, 2, 2} is "192.0.2.2".
std::string Ipv4Text(const std::array<std::uint8_t, 4>& bytes);

}  // namespace quillex::platform
