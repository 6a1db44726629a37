// An exclusive advisory lock on a file, across programs: held while the FileLock lives
// and released by the system when the holder ends, however it ends. Other programs of
// ours that ask for the same file's lock are refused or wait; programs that do not ask
// are not stopped from reading or writing the file (the lock covers no byte of its
// content).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace quillex::platform {

class FileLock {
 public:
  // Opens `path` (creating it when missing) and takes its lock if it is free at once. A
  // null lock when another holder has it; a failure when the file cannot be opened.
  static Result<std::unique_ptr<FileLock>> TryTake(const std::filesystem::path& path);

  // The same, waiting up to `timeout` for another holder to let go.
  static Result<std::unique_ptr<FileLock>> Take(const std::filesystem::path& path, std::chrono::milliseconds timeout);

  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Replaces the file's content with `text` (the holder's name, say), through the handle
  // the lock is held on. nullopt when written.
  std::optional<PlatformFailure> WriteContent(std::string_view text);

  struct Handle;  // the system's open file, per platform

  // The descriptor the lock is held on (POSIX), for tools to inherit (KeptInTools); -1
  // where a lock's handle is not passed on (Windows).
  std::intptr_t NativeHandle() const;

 private:
  explicit FileLock(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

// The file's content, up to `limit` bytes; empty when it cannot be read. Reading does not
// need or disturb the lock.
std::string ReadSmallFile(const std::filesystem::path& path, std::size_t limit);

// This program as another program may name it to a person: its file name without the
// extension, and the system's number for this process.
std::string ThisProgramName();
unsigned long ThisProcessId();

}  // namespace quillex::platform
