/*
 * Both ways copy UTF-8 bytes one for one through std::u8string, so no code page takes part.
 */
#include "core/PathText.h"

namespace quillex {

std::string PathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

std::filesystem::path PathFromText(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace quillex
