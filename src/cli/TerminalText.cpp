#include "cli/TerminalText.h"

#include "core/Utf8.h"

namespace quillex::cli {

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
