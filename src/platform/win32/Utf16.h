// UTF-8 <-> UTF-16 for the Windows backend: the rest of the program speaks UTF-8 (or
// std::filesystem::path), the Windows API speaks UTF-16, and the two meet only here.
#pragma once

#include <string>
#include <string_view>

namespace quillex::platform::win32 {

// Invalid sequences become U+FFFD rather than failing the whole text.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// Text in the ANSI code page, as older libraries hand it out, as UTF-8.
std::string AnsiToUtf8(std::string_view ansi);

// The system's own words for an error code, as UTF-8, without the trailing line end.
std::string SystemErrorText(unsigned long code);

}  // namespace quillex::platform::win32
