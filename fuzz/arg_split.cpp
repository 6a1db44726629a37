// The argument splitter: a tool's argument text into the words a POSIX program gets.
#include "FuzzSupport.h"
#include "platform/process.h"

using namespace quillex;
using namespace quillex::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(AsText(data, size));
  const std::vector<std::string> words = platform::SplitArgumentText(text);

  // No empty word, no blank or tab inside one, and no other byte lost or added.
  std::string joined;
  std::string kept;
  for (const std::string& word : words) {
    FUZZ_CHECK(!word.empty());
    FUZZ_CHECK(word.find_first_of(" \t") == std::string::npos);
    joined += word + " ";
  }
  for (char c : text) {
    if (c != ' ' && c != '\t') kept += c;
  }
  std::string concatenated;
  for (const std::string& word : words) concatenated += word;
  FUZZ_CHECK(concatenated == kept);
  FUZZ_CHECK(words.size() <= size / 2 + 1);
  // Splitting the words joined by single blanks gives the same words.
  FUZZ_CHECK(platform::SplitArgumentText(joined) == words);
  return 0;
}
