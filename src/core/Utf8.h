// UTF-8 as outside text (a target's answer, a tool's output) may or may not be: the one
// check both the job records and the terminal output make before they pass bytes on.
#pragma once

#include <cstddef>
#include <string_view>

namespace quillex {

// The length of the UTF-8 sequence that starts `text`, or 0 when it is not a valid one
// (a stray continuation byte, a cut sequence, an overlong form, a surrogate, beyond U+10FFFF).
// `text` must not be empty.
std::size_t Utf8SequenceLength(std::string_view text);

}  // namespace quillex
