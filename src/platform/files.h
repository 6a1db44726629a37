// File-system questions whose answer is the platform's own (attributes, permissions).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace quillex::platform {

// True when `path` names an existing file that is not a directory.
bool FileExists(const std::filesystem::path& path);

// True when the platform reports attributes for `path` and they mark a directory.
bool IsDirectory(const std::filesystem::path& path);

// True when `path` is a directory that a child process can be started in (it exists,
// is a directory and may be entered).
bool CanEnterDirectory(const std::filesystem::path& path);

struct AppendOptions {
  // How long to wait for another program that holds the file (a lock, or on Windows an
  // open without sharing) before giving up with FailureKind::Busy.
  std::chrono::milliseconds busyWait{0};
  // Tests only: runs under the lock once the file's size is known, before the write.
  std::function<void()> afterSizeRead;
  // Synced to the disk before the call returns (a record kept aside must survive a power cut).
  bool sync = false;
};

// Appends `bytes` to the file at `path` with a single write, creating the file when
// missing; when the file is new or empty, `prefixWhenEmpty` goes in front of them in the
// same write. Only a regular file is appended to: a link is not followed, and a FIFO or a
// device is refused without waiting on it. The size check, the write and any cut-back happen under the file's lock
// (see file_lock.h), so writers that take it never see each other's partial work: a
// write that cannot be completed (a full disk) is cut back to where it began, never
// erasing another writer's record, and only the first writer to an empty file writes
// the prefix. A file that the lock's last holder removed (HeldFile::Remove) is made anew,
// never written to after its removal. nullopt when written, else the system's failure.
std::optional<PlatformFailure> AppendWhole(const std::filesystem::path& path, std::string_view prefixWhenEmpty,
                                           std::string_view bytes, const AppendOptions& options = {});

// Replaces the file at `path` with `bytes` so that a power cut leaves either the old or
// the new content whole: a temporary file beside it is written and synced, renamed over
// `path`, and the folder synced (on Windows the rename is written through). The temporary
// file's name is this call's own ("<name>.partial-<process>-<n>"), so two programs
// replacing one file never write into each other's. nullopt when done; otherwise `path`
// is as it was and the temporary file is gone.
std::optional<PlatformFailure> ReplaceFileDurably(const std::filesystem::path& path, std::string_view bytes);

// Removes the file at `path` and syncs its folder. nullopt when it is gone (or was).
std::optional<PlatformFailure> RemoveFileDurably(const std::filesystem::path& path);

// The start of a file as a bounded read found it.
struct FileStart {
  std::string bytes;  // at most the cap
  bool cut = false;   // the file holds more than the cap
};

// Reads at most `cap` bytes of the file at `path`. It is opened without blocking and must
// turn out to be a regular file (a link is followed to what it names): a FIFO or a device
// is refused at once, never waited on or read without end. The failure's detail says why
// ("not a regular file: a FIFO", or the system's text).
Result<FileStart> ReadRegularFile(const std::filesystem::path& path, std::size_t cap);

// "a FIFO", "a device", "a folder", ... for the failure texts: what `path` is when it is
// not a regular file; empty when it is one or cannot be looked at. Links are not followed.
std::string NonRegularKind(const std::filesystem::path& path);

// A file held under the lock AppendWhole takes, for taking its content away: read it,
// then remove it before the lock is let go, so that no append lands in between and none
// is lost afterwards (an appender that waited for the lock makes the file anew).
class HeldFile {
 public:
  // Opens the existing regular file at `path` (a link is not followed, nothing blocks) and
  // takes its lock within `busyWait`. A null object when there is no such file;
  // FailureKind::Busy when another holder kept the lock.
  static Result<std::unique_ptr<HeldFile>> Take(const std::filesystem::path& path, std::chrono::milliseconds busyWait);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // Its content, at most `cap` bytes of it.
  Result<FileStart> Read(std::size_t cap);
  // Appends `bytes` at its end in one write and syncs it; a write that cannot be
  // completed is cut back to where it began.
  std::optional<PlatformFailure> Append(std::string_view bytes);
  // Removes the file (its content when it cannot be removed) and syncs its folder.
  std::optional<PlatformFailure> Remove();

  struct Handle;  // the system's open file, per platform

 private:
  HeldFile(std::filesystem::path path, std::unique_ptr<Handle> handle);
  std::filesystem::path path_;
  std::unique_ptr<Handle> handle_;
};

// The user's own folder (the home folder; on Windows the profile folder); empty when
// the system does not say.
std::filesystem::path UserFolder();

}  // namespace quillex::platform
