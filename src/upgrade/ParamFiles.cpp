#include "upgrade/ParamFiles.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/BuildInfo.h"
#include "core/PathText.h"
#include "platform/files.h"
#include "upgrade/Scrambler.h"

namespace quillex {

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

fs::path ParamPath(const AppContext& ctx, const char* extension) {
  return ctx.ToolDir() / ("prm_" + std::string(ParamModelWord) + extension);
}

bool PathExists(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(path, ignored);
}

// How much of a parameter file is read: far more than any target's parameters (a few
// kilobytes), so a file larger than this is not one.
constexpr std::size_t ParamFileLimit = 16 * 1024 * 1024;

// The whole file, byte for byte; nullopt, with `why` said, when it cannot be opened or
// read, is not a regular file (a FIFO or a device is never waited on or read without end),
// or is larger than ParamFileLimit.
std::optional<Bytes> LoadWholeFile(const fs::path& path, std::string& why) {
  auto read = platform::ReadRegularFile(path, ParamFileLimit);
  if (!read.ok()) {
    why = PathText(path) + ": " + read.failure().detail;
    return std::nullopt;
  }
  if (read.value().cut) {
    why = PathText(path) + " is larger than 16 MiB, which no parameter file is.";
    return std::nullopt;
  }
  const std::string& text = read.value().bytes;
  return Bytes(text.begin(), text.end());
}

// Writes `bytes` in place of `target` durably (platform::ReplaceFileDurably): a power cut
// leaves the old file or the new one, whole. False otherwise; `target` is then untouched
// and the temporary file gone.
bool WriteWholeFile(const fs::path& target, std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return !platform::ReplaceFileDurably(target, text);
}

}  // namespace

fs::path ScrambledParamPath(const AppContext& ctx) { return ParamPath(ctx, ".dat"); }
fs::path PlainParamPath(const AppContext& ctx) { return ParamPath(ctx, ".inf"); }

bool PrepareParamFiles(AppContext& ctx) {
  const fs::path stored = ScrambledParamPath(ctx);
  const fs::path plain = PlainParamPath(ctx);

  if (!PathExists(stored)) {
    ctx.ui.ShowMessage("Can't find " + PathText(stored) + "\nTry to create it.", "Information",
                       BoxIcon::Information);
    if (!PathExists(plain)) {
      ShowError(ctx.ui, "Can't find " + PathText(plain));
      return false;
    }
    std::string why;
    std::optional<Bytes> bytes = LoadWholeFile(plain, why);
    if (!bytes) {
      ctx.ui.ShowMessageWithReason("Can't open " + PathText(plain), "Error", BoxIcon::Error, why);
      return false;
    }
    ScrambleBuffer(*bytes);
    if (!WriteWholeFile(stored, *bytes)) {
      ShowError(ctx.ui, "Can't create " + PathText(stored));
      return false;
    }
  }

  // Also right after the stored file was made, so the plain file is always what the stored
  // file decodes to.
  std::string why;
  std::optional<Bytes> bytes = LoadWholeFile(stored, why);
  if (!bytes) {
    ctx.ui.ShowMessageWithReason("Can't open " + PathText(stored), "Error", BoxIcon::Error, why);
    return false;
  }
  UnscrambleBuffer(*bytes);
  if (!WriteWholeFile(plain, *bytes)) {
    ShowError(ctx.ui, "Can't create " + PathText(plain));
    return false;
  }
  return true;
}

void RemoveParamText(const AppContext& ctx) noexcept {
  try {
    const fs::path plain = PlainParamPath(ctx);
    // A second attempt, for a file that was briefly held open by the tool just ended.
    for (int attempt = 0; attempt < 2 && PathExists(plain); ++attempt) {
      std::error_code ignored;
      fs::remove(plain, ignored);
    }
  } catch (...) {
    // Nothing to report: a leftover plain file is removed by the next Download.
  }
}

}  // namespace quillex
