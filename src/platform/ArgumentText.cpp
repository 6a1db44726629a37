/*
 * Splits at spaces and tabs only; quotes are ordinary characters, so "a b" in quotes gives two
 * words.
 */
#include "platform/process.h"

namespace quillex::platform {

std::vector<std::string> SplitArgumentText(const std::string& argumentText) {
  std::vector<std::string> words;
  std::string word;
  for (char c : argumentText) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has unspecified content, hence the clear.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace quillex::platform
