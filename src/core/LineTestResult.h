// The line test's result line (the first line of Kernel/snr.tmp), read the way the C
// library scans "pkts %s per %f snr %f db, rate: %s %s": everything before the first
// "pkts" is ignored, each blank matches any run of white space, the literal words must
// match exactly, and matching stops at the first part that does not match, leaving the
// later fields at their start values.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillex {

// The line is read into a buffer of this size (199 characters at most).
inline constexpr std::size_t LineTestLineBufferSize = 200;
// Each rate word is kept in a buffer of this size; a longer word is cut to 19 characters.
inline constexpr std::size_t RateWordBufferSize = 20;

struct LineTestResult {
  int fields = 0;  // fields matched, in pattern order; 0 means the line gave nothing
  std::string packets;
  float per = 0;
  float snr = 0;
  std::string rate1;
  std::string rate2;
};

LineTestResult ParseLineTestResult(std::string_view line);

}  // namespace quillex
