// What every fuzz target shares: a check that stops the run when a property fails, a
// scratch folder for the readers that take a file, and a Ui that answers nothing.
//
// A failed check aborts, so libFuzzer keeps the input as a crash like any other fault.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "core/Ports.h"

namespace quillex::fuzz {

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "\nproperty failed at %s:%d: %s\n", file, line, what);
  std::abort();
}

#define FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : ::quillex::fuzz::Fail(#condition, __FILE__, __LINE__))

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// One folder per process, made on first use and removed when the process ends.
inline const std::filesystem::path& ScratchDir() {
  static const std::filesystem::path dir = [] {
    // Memory-backed where the system has it: the readers that take files run per input.
    std::error_code error;
    const bool shm = std::filesystem::is_directory("/dev/shm", error);
    const std::filesystem::path base = shm ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    std::string pattern = (base / "quillex-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchDir(), ignored);
    });
    return std::filesystem::path(pattern);
  }();
  return dir;
}

// Writes `bytes` to `path` exactly; aborts when it cannot (a broken run, not a finding).
// Plain system calls: the targets that take files do this for every input.
inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool ok = fd >= 0;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    ok = wrote > 0;
    if (ok) done += static_cast<std::size_t>(wrote);
  }
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
}

// The whole content of `path`; nullopt when it cannot be opened.
inline std::optional<std::string> ReadBytes(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  char chunk[4096];
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) content.append(chunk, static_cast<std::size_t>(got));
  ::close(fd);
  return content;
}

// The text-mode content a C library would give for `raw`: CR LF read as LF.
inline std::string TextMode(std::string_view raw) {
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  return text;
}

// Boxes are counted, questions answered No, the remote choice left open.
class QuietUi : public Ui {
 public:
  void ShowMessage(const std::string&, const std::string&, BoxIcon) override { ++boxes; }
  bool AskYesNo(const std::string&, const std::string&) override { return false; }
  std::optional<std::size_t> ChooseRemoteTarget(const std::vector<std::string>&) override { return std::nullopt; }
  void Wait(std::chrono::milliseconds) override {}
  void PumpEvents() override {}
  int boxes = 0;
};

}  // namespace quillex::fuzz
