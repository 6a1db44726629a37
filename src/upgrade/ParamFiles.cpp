#include "upgrade/ParamFiles.h"

#include <array>
#include <cstdint>
#include <fstream>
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

// The whole file, byte for byte; nullopt when it cannot be opened or a read fails.
std::optional<Bytes> LoadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Bytes bytes;
  std::array<char, 64 * 1024> chunk{};
  // The stream turns a failing read into badbit; reading stops at the end of the file.
  while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(chunk.data());
    bytes.insert(bytes.end(), first, first + in.gcount());
    if (!in) break;
  }
  if (in.bad()) return std::nullopt;
  return bytes;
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
    std::optional<Bytes> bytes = LoadWholeFile(plain);
    if (!bytes) {
      ShowError(ctx.ui, "Can't open " + PathText(plain));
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
  std::optional<Bytes> bytes = LoadWholeFile(stored);
  if (!bytes) {
    ShowError(ctx.ui, "Can't open " + PathText(stored));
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
