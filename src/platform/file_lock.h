// An exclusive advisory lock on a file, across programs: held while the FileLock lives
// and released by the system when the holder ends, however it ends. Other programs of
// ours that ask for the same file's lock are refused or wait; programs that do not ask
// are not stopped from reading or writing the file (the lock covers no byte of its
// content). The lock file is never a link, a FIFO or a device, and never truncated by
// opening it: a file that cannot be written is locked through a read-only handle.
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
  // null lock when another holder has it; a failure when no lock can be held: the file
  // cannot be opened or made, it is a link (never followed), or it is not a regular file
  // (a FIFO is never waited on). The failure's detail says which, in words for a person.
  static Result<std::unique_ptr<FileLock>> TryTake(const std::filesystem::path& path);

  // The same, waiting up to `timeout` for another holder to let go.
  static Result<std::unique_ptr<FileLock>> Take(const std::filesystem::path& path, std::chrono::milliseconds timeout);

  // Lets go of the lock; a holder's name written through it (WriteContent) is cleared
  // first, so a later holder that writes none is never taken for this one.
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Replaces the file's content with `text` (the holder's name, say), through the handle
  // the lock is held on. nullopt when written; a failure when the lock is held through a
  // read-only handle, or the file has other names (a hard link) that must not change.
  std::optional<PlatformFailure> WriteContent(std::string_view text);

  struct Handle;  // the system's open file, per platform

  // The descriptor the lock is held on (POSIX), for tools to inherit (KeptInTools); -1
  // where a lock's handle is not passed on (Windows).
  std::intptr_t NativeHandle() const;

 private:
  explicit FileLock(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

// The file's content, up to `limit` bytes; empty when it cannot be read or is not a regular
// file. Reading does not need or disturb the lock.
std::string ReadSmallFile(const std::filesystem::path& path, std::size_t limit);

// This program as another program may name it to a person: its file name without the
// extension, and the system's number for this process.
std::string ThisProgramName();
unsigned long ThisProcessId();

// True when process `processId` is running now and its program's file name without the
// extension is `programName` (as ThisProgramName gives it there): a name left in a lock
// file by a program that has ended, or whose number another program now has, is not it.
bool ProcessRunsProgram(unsigned long processId, std::string_view programName);

}  // namespace quillex::platform
