// The upgrade parameter files in the Tool folder: the stored, scrambled form
// (prm_<model>.dat) and the plain form (prm_<model>.inf) that program_flash.bat reads.
// The plain form exists only while a Download runs.
//
// Both files are written whole: to a temporary file beside the target, checked and
// synced to the disk, then renamed into place and the folder synced. A full disk, a crash
// or a power cut therefore never leaves a shortened file, never replaces a good file with
// a short one, and the stored file is on the disk before the plain one can be removed.
#pragma once

#include <filesystem>

#include "core/AppContext.h"

namespace quillex {

std::filesystem::path ScrambledParamPath(const AppContext& ctx);
std::filesystem::path PlainParamPath(const AppContext& ctx);

// Writes the plain parameter file from the stored one. When no stored file exists, it
// first says so in an "Information" box and makes the stored file from the plain one.
// False after an error box ("Can't find ", "Can't open " or "Can't create " + the full
// path); the files are then left as they were.
bool PrepareParamFiles(AppContext& ctx);

// Deletes the plain parameter file if it exists; silent, never throws.
void RemoveParamText(const AppContext& ctx) noexcept;

// Removes the plain parameter file when it goes out of scope, however the scope is left.
class PlainParamGuard {
 public:
  explicit PlainParamGuard(const AppContext& ctx) : ctx_(ctx) {}
  ~PlainParamGuard() { RemoveParamText(ctx_); }
  PlainParamGuard(const PlainParamGuard&) = delete;
  PlainParamGuard& operator=(const PlainParamGuard&) = delete;

 private:
  const AppContext& ctx_;
};

}  // namespace quillex
