#include "cli/MacFile.h"

#include <algorithm>
#include <fstream>

#include "cli/MacList.h"
#include "cli/TerminalText.h"

namespace quillex::cli {

std::variant<std::vector<Mac>, std::string> ReadMacFile(const std::filesystem::path& path,
                                                        const std::string& shownName) {
  const std::string name = TerminalSafe(shownName);
  std::ifstream file(path, std::ios::binary);
  if (!file) return "can't read '" + name + "'";
  // One byte past the limit tells a file that is too big; reading stops there, so a
  // device that never ends (/dev/zero) is refused too.
  std::string text(MaxMacFileBytes + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (file.bad()) return "can't read '" + name + "'";
  text.resize(static_cast<std::size_t>(file.gcount()));
  if (text.size() > MaxMacFileBytes) return name + " is over 1 MiB (the limit for a MAC file)";

  int lineNumber = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    ++lineNumber;
    std::size_t characters = 0;  // UTF-8 continuation bytes belong to the character before
    for (std::size_t i = start; i < end; ++i) characters += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (characters > MaxMacLineCharacters) {
      return name + " line " + std::to_string(lineNumber) + " is over 1,000 characters (the limit for a line)";
    }
    start = end + 1;
  }

  auto list = ParseMacList(text);
  if (auto* problem = std::get_if<MacListProblem>(&list)) {
    return name + " line " + std::to_string(problem->lineNumber) + ": '" + ShortQuote(problem->line) +
           "' is not a MAC address";
  }
  auto targets = std::get<std::vector<Mac>>(std::move(list));
  if (targets.empty()) return name + " lists no MAC address";
  return targets;
}

}  // namespace quillex::cli
