// File-system questions whose answer is the platform's own (attributes, permissions).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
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
};

// Appends `bytes` to the file at `path` with a single write, creating the file when
// missing; when the file is new or empty, `prefixWhenEmpty` goes in front of them in the
// same write. The size check, the write and any cut-back happen under the file's lock
// (see file_lock.h), so writers that take it never see each other's partial work: a
// write that cannot be completed (a full disk) is cut back to where it began, never
// erasing another writer's record, and only the first writer to an empty file writes
// the prefix. nullopt when written, else the system's failure.
std::optional<PlatformFailure> AppendWhole(const std::filesystem::path& path, std::string_view prefixWhenEmpty,
                                           std::string_view bytes, const AppendOptions& options = {});

// Replaces the file at `path` with `bytes` so that a power cut leaves either the old or
// the new content whole: a temporary file beside it is written and synced, renamed over
// `path`, and the folder synced (on Windows the rename is written through). nullopt when
// done; otherwise `path` is as it was and the temporary file is gone.
std::optional<PlatformFailure> ReplaceFileDurably(const std::filesystem::path& path, std::string_view bytes);

// Removes the file at `path` and syncs its folder. nullopt when it is gone (or was).
std::optional<PlatformFailure> RemoveFileDurably(const std::filesystem::path& path);

// The user's own folder (the home folder; on Windows the profile folder); empty when
// the system does not say.
std::filesystem::path UserFolder();

}  // namespace quillex::platform
