#include "upgrade/ParamFiles.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "core/BuildInfo.h"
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

// Writes `bytes` to a file beside `target` and renames it into place only once every
// byte was written and the file closed without error. False otherwise; `target` is then
// untouched and the temporary file gone.
bool WriteWholeFile(const fs::path& target, std::span<const std::uint8_t> bytes) {
  fs::path partial = target;
  partial += ".partial";
  bool written = false;
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (out) {
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      out.close();
      written = !out.fail();
    }
  }
  std::error_code error;
  if (written) fs::rename(partial, target, error);
  if (!written || error) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    return false;
  }
  return true;
}

}  // namespace

fs::path ScrambledParamPath(const AppContext& ctx) { return ParamPath(ctx, ".dat"); }
fs::path PlainParamPath(const AppContext& ctx) { return ParamPath(ctx, ".inf"); }

bool PrepareParamFiles(AppContext& ctx) {
  const fs::path stored = ScrambledParamPath(ctx);
  const fs::path plain = PlainParamPath(ctx);

  if (!PathExists(stored)) {
    ctx.ui.ShowMessage("Can't find " + stored.string() + "\nTry to create it.", "Information",
                       BoxIcon::Information);
    if (!PathExists(plain)) {
      ShowError(ctx.ui, "Can't find " + plain.string());
      return false;
    }
    std::optional<Bytes> bytes = LoadWholeFile(plain);
    if (!bytes) {
      ShowError(ctx.ui, "Can't open " + plain.string());
      return false;
    }
    ScrambleBuffer(*bytes);
    if (!WriteWholeFile(stored, *bytes)) {
      ShowError(ctx.ui, "Can't create " + stored.string());
      return false;
    }
  }

  // Also right after the stored file was made, so the plain file is always what the stored
  // file decodes to.
  std::optional<Bytes> bytes = LoadWholeFile(stored);
  if (!bytes) {
    ShowError(ctx.ui, "Can't open " + stored.string());
    return false;
  }
  UnscrambleBuffer(*bytes);
  if (!WriteWholeFile(plain, *bytes)) {
    ShowError(ctx.ui, "Can't create " + plain.string());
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
