/*
 * Cuts text to fit a fixed buffer, leaving room for the NUL.
 */
#include "core/FixedText.h"

namespace quillex {

std::string CutToBuffer(std::string_view text, std::size_t bufferSize) {
  if (bufferSize == 0) return {};
  return std::string(text.substr(0, bufferSize - 1));
}

}  // namespace quillex
