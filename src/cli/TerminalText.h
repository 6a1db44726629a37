// Text for a terminal (core/TerminalText.h), with what only the command line needs: a
// short quote of a line, and a tool's output passed on in pieces as it comes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/TerminalText.h"

namespace quillex::cli {

using quillex::JsonSafe;
using quillex::TerminalSafe;

// A line quoted in a message: at most `limit` characters of it (whole UTF-8 sequences),
// "..." when there was more, then made terminal-safe.
std::string ShortQuote(std::string_view line, std::size_t limit = 60);

// Passes a tool's output on in pieces as it comes: a carriage return, or a UTF-8 sequence
// cut short, at the end of one piece waits for the next.
class TerminalStream {
 public:
  std::string Take(std::string_view bytes);

 private:
  std::string held_;
};

}  // namespace quillex::cli
