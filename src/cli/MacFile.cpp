#include "cli/MacFile.h"

#include <algorithm>

#include "cli/MacList.h"
#include "cli/TerminalText.h"
#include "platform/files.h"

namespace quillex::cli {

std::variant<std::vector<Mac>, std::string> ReadMacFile(const std::filesystem::path& path,
                                                        const std::string& shownName) {
  const std::string name = TerminalSafe(shownName);
  // Only a regular file: a FIFO or a device (/dev/zero) is refused without waiting on it
  // or reading it, and a larger file is refused after one byte past the limit.
  auto read = platform::ReadRegularFile(path, MaxMacFileBytes);
  if (!read.ok()) return "can't read '" + name + "': " + TerminalSafe(read.failure().detail);
  if (read.value().cut) return name + " is over 1 MiB (the limit for a MAC file)";
  const std::string& text = read.value().bytes;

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
    const std::string where = name + " line " + std::to_string(problem->lineNumber) + ": '" + ShortQuote(problem->line);
    if (problem->listedOn > 0) {
      return where + "' is listed already on line " + std::to_string(problem->listedOn) +
             " (a target is upgraded once a run)";
    }
    return where + "' is not a MAC address";
  }
  auto targets = std::get<std::vector<Mac>>(std::move(list));
  if (targets.empty()) return name + " lists no MAC address";
  return targets;
}

}  // namespace quillex::cli
