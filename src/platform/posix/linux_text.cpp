#include "platform/posix/linux_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <sstream>
#include <system_error>

namespace quillex::platform::linuxnet {

namespace fs = std::filesystem;

std::optional<std::string> ReadSmallFile(const char* path, int dirFd) {
  // The paths come from configuration we do not write (a source line, a NETWORK_FILE=):
  // a device or FIFO named there must not block the open or read without end.
  const int fd = ::openat(dirFd, path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string content;
  char chunk[4096];
  bool tooLarge = false;
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    content.append(chunk, static_cast<std::size_t>(got));
    // /proc and /sys files give no size beforehand, so the limit is kept while reading.
    if (content.size() > SmallFileLimit) {
      tooLarge = true;
      break;
    }
  }
  ::close(fd);
  if (tooLarge) return std::nullopt;
  return content;
}

std::optional<std::string> ReadSmallFile(const fs::path& path) { return ReadSmallFile(path.c_str()); }

std::string Trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])) != 0) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0) --end;
  return std::string(text.substr(begin, end - begin));
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

}  // namespace quillex::platform::linuxnet
