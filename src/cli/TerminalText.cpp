#include "cli/TerminalText.h"

#include <cstdio>

#include "core/Utf8.h"

namespace quillex::cli {

namespace {

std::string Hex(const char* format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string TerminalSafe(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t length = Utf8SequenceLength(text.substr(i));
    if (length == 0) {
      safe += Hex("\\x%02X", c);
      ++i;
    } else if (length == 1) {
      const bool lineEnd = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
      if ((c < 0x20 && c != '\t' && c != '\n' && !lineEnd) || c == 0x7F) {
        safe += Hex("\\x%02X", c);
      } else {
        safe += static_cast<char>(c);
      }
      ++i;
    } else {
      // U+0080..U+009F: C2 80..C2 9F.
      const unsigned char next = static_cast<unsigned char>(text[i + 1]);
      if (c == 0xC2 && next <= 0x9F) {
        safe += Hex("\\u%04X", next);
      } else {
        safe.append(text.substr(i, length));
      }
      i += length;
    }
  }
  return safe;
}

std::string ShortQuote(std::string_view line, std::size_t limit) {
  std::size_t end = 0;
  for (std::size_t characters = 0; end < line.size() && characters < limit; ++characters) {
    const std::size_t length = Utf8SequenceLength(line.substr(end));
    end += length == 0 ? 1 : length;
  }
  std::string quoted = TerminalSafe(line.substr(0, end));
  if (end < line.size()) quoted += "...";
  return quoted;
}

std::string TerminalStream::Take(std::string_view bytes) {
  std::string text = held_;
  text += bytes;
  held_.clear();
  // A carriage return or a UTF-8 sequence cut at the end of this piece waits for the
  // next.
  std::size_t keep = 0;
  if (!text.empty() && text.back() == '\r') {
    keep = 1;
  } else {
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
      const unsigned char c = static_cast<unsigned char>(text[text.size() - back]);
      if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
      const std::size_t wanted = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (wanted > back) keep = back;
      break;
    }
  }
  held_ = text.substr(text.size() - keep);
  text.resize(text.size() - keep);
  return TerminalSafe(text);
}

}  // namespace quillex::cli
