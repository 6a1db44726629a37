// Texts that the utility keeps in fixed, NUL-terminated buffers: a buffer of N bytes
// holds at most N - 1 characters, and longer input is cut, never refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillex {

// The first (bufferSize - 1) characters of `text` at most.
std::string CutToBuffer(std::string_view text, std::size_t bufferSize);

}  // namespace quillex
