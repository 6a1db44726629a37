// UTF-8 to UTF-16 for the Windows backend: the rest of the program speaks UTF-8 (or
// std::filesystem::path), the Windows API speaks UTF-16, and the two meet only here.
#pragma once

#include <string>
#include <string_view>

namespace quillex::platform::win32 {

// Invalid UTF-8 sequences become U+FFFD rather than failing the whole text.
std::wstring Widen(std::string_view utf8);

}  // namespace quillex::platform::win32
