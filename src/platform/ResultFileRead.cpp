// The result-file readers that open a file by its path (declared in core/ResultFiles.h):
// every open goes through ReadRegularFile, so only a regular file is read, within a bound.
#include <sstream>

#include "core/ResultFiles.h"
#include "platform/files.h"

namespace quillex {

std::optional<std::string> ReadFirstLine(const std::filesystem::path& path, std::size_t bufferSize) {
  // A line of bufferSize - 1 characters, each perhaps a CR LF pair, and its line end.
  auto start = platform::ReadRegularFile(path, 2 * bufferSize + 2);
  if (!start.ok()) return std::nullopt;
  std::istringstream in(start.value().bytes);
  return ReadFirstLine(in, bufferSize);
}

std::optional<std::string> ReadTextPrefix(const std::filesystem::path& path, std::size_t maxBytes,
                                          std::size_t maxLines, bool& bytesCut) {
  bytesCut = false;
  auto start = platform::ReadRegularFile(path, maxBytes);
  if (!start.ok()) return std::nullopt;
  std::string& raw = start.value().bytes;
  std::size_t lines = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\n' && ++lines == maxLines) {
      raw.resize(i + 1);
      return TextModeText(raw);
    }
  }
  bytesCut = start.value().cut;
  return TextModeText(raw);
}

std::optional<std::string> ReadTextPrefix(const std::filesystem::path& path, std::size_t maxBytes,
                                          std::size_t maxLines) {
  bool bytesCut = false;
  return ReadTextPrefix(path, maxBytes, maxLines, bytesCut);
}

}  // namespace quillex
