#include "core/TerminalText.h"

#include <cstdio>

#include "core/Utf8.h"

namespace quillex {

namespace {

std::string Hex(const char* format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The code point of a valid UTF-8 sequence of `length` bytes.
unsigned CodePoint(std::string_view sequence, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
  if (length == 2) return ((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
  if (length == 3) return ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
  return ((byte(0) & 0x07u) << 18) | ((byte(1) & 0x3Fu) << 12) | ((byte(2) & 0x3Fu) << 6) | (byte(3) & 0x3Fu);
}

// C1 controls and the characters that change the direction of what follows them.
bool Hidden(unsigned code) {
  return (code >= 0x80 && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
         (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// Writes `text` with every hidden character as \uXXXX; a byte that is no UTF-8 goes to
// `other` (it decides what becomes of it).
template <typename Other>
std::string EscapeHidden(std::string_view text, Other other) {
  std::string safe;
  safe.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceLength(text.substr(i));
    if (length <= 1) {
      other(safe, static_cast<unsigned char>(text[i]), i, length == 1);
      ++i;
      continue;
    }
    const unsigned code = CodePoint(text.substr(i), length);
    if (Hidden(code)) {
      safe += Hex("\\u%04X", code);
    } else {
      safe.append(text.substr(i, length));
    }
    i += length;
  }
  return safe;
}

}  // namespace

std::string TerminalSafe(std::string_view text) {
  return EscapeHidden(text, [text](std::string& safe, unsigned char c, std::size_t i, bool ascii) {
    const bool lineEnd = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    if (!ascii || (c < 0x20 && c != '\t' && c != '\n' && !lineEnd) || c == 0x7F) {
      safe += Hex("\\x%02X", c);
    } else {
      safe += static_cast<char>(c);
    }
  });
}

std::string JsonSafe(std::string_view json) {
  // Outside strings a JSON text is ASCII, so every hidden character is inside a string,
  // where a \u escape stands for it. DEL is allowed raw in a string; a terminal is
  // better without it. Anything else is passed on as it is.
  return EscapeHidden(json, [](std::string& safe, unsigned char c, std::size_t, bool) {
    if (c == 0x7F) {
      safe += "\\u007F";
    } else {
      safe += static_cast<char>(c);
    }
  });
}

}  // namespace quillex
