/*
 * Asks the target for its device information line through a batch tool, cuts the configuration out
 * of it and compares that with the build's own. The line passes through two pure text steps, first
 * the value between two markers, then the three words joined into a name, so these can be used
 * without a target. The user is asked only when a line was read and its name differs; a tool that
 * gave no line ends the check before that. The line stays in ctx.TargetInfo.DeviceInfo for the
 * caller.
 */
#include "upgrade/HardwareCheck.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <utility>

#include "core/BuildInfo.h"
#include "core/PathText.h"
#include "platform/files.h"
#include "target/DeviceInfo.h"
#include "tools/BatchTool.h"

namespace quillex {

namespace {

const BatchTool DeviceInfoTool{"get_devinf.bat", "get_devinf.tmp"};

// One width for each word, in the order they are joined; a name is thus at most 19 + 11 + 11
// characters plus two underscores, 43 in all.
constexpr std::array<std::size_t, 3> HardwareWordWidths{19, 11, 11};

// The cast matters for bytes above 0x7F: isspace is undefined for a negative char.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void SkipBlanks(std::string_view& text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
}

// "%s": blanks skipped, then a run of non-blank characters. False when no run is left.
bool ReadWord(std::string_view& text, std::string& word) {
  SkipBlanks(text);
  std::size_t length = 0;
  while (length < text.size() && !IsBlank(text[length])) ++length;
  // On false the blanks are already consumed, but `word` keeps its old content.
  if (length == 0) return false;
  word = std::string(text.substr(0, length));
  text.remove_prefix(length);
  return true;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  // Texts of different length are unequal, so a name that is only the beginning of the other does
  // not match.
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::string HardwareConfigValue(std::string_view deviceInfo) {
  // Counted as 1-based positions where 0 means "not found", which is how a missing
  // "hw=" puts the start at the third character.
  const auto position = [&](std::string_view marker) -> std::ptrdiff_t {
    const std::size_t found = deviceInfo.find(marker);
    return found == std::string_view::npos ? 0 : static_cast<std::ptrdiff_t>(found) + 1;
  };
  // For "hw=Phone 4-20 #1.0 pin=7" the start is 1 + 3 = 4 and " pin=" is at position 19, so the
  // length is 15: "Phone 4-20 #1.0".
  const std::ptrdiff_t start = position("hw=") + 3;
  const std::ptrdiff_t length = position(" pin=") - start;
  const auto size = static_cast<std::ptrdiff_t>(deviceInfo.size());
  // Must come before the casts below, where a negative length would wrap to a huge one. A missing
  // " pin=" ends here too: 0 minus a start of at least 3 is negative.
  if (start < 1 || start > size || length < 0) return {};
  return std::string(deviceInfo.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(length)));
}

std::string ComposeHardwareConfig(std::string_view value) {
  std::array<std::string, 3> words;
  // Reading stops at the first word that is missing, and the third counts only after a '#': "Phone
  // 4-20 1.0" gives "Phone_4-20_", and an empty value gives "__".
  if (ReadWord(value, words[0]) && ReadWord(value, words[1])) {
    SkipBlanks(value);
    if (!value.empty() && value.front() == '#') {
      value.remove_prefix(1);
      ReadWord(value, words[2]);
    }
  }
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = words[i].substr(0, HardwareWordWidths[i]);
  return words[0] + "_" + words[1] + "_" + words[2];
}

HardwareCheck CheckHardware(AppContext& ctx, const std::string& macText, std::string* reason) {
  const auto because = [reason](std::string text) {
    if (reason != nullptr) *reason = std::move(text);
  };
  const BatchToolRun run = RunBatchTool(ctx, DeviceInfoTool, " " + ctx.CurrentIp + " " + macText);
  if (run.outcome == BatchOutcome::KernelNotEntered) {
    because("The Kernel folder " + PathText(ctx.KernelDir()) + " could not be entered, so get_devinf.bat did not run.");
    return HardwareCheck::Unreadable;
  }
  if (run.outcome == BatchOutcome::StaleResultKept) {
    because("An old get_devinf.tmp could not be deleted, so get_devinf.bat did not run.");
    return HardwareCheck::Unreadable;
  }
  // Only a negative code is a failure here; with zero or a positive one, the result file decides.
  if (run.exitCode < 0) {
    if (!platform::FileExists(ctx.KernelDir() / DeviceInfoTool.name)) {
      because("get_devinf.bat is not in the Kernel folder " + PathText(ctx.KernelDir()) + ".");
    } else {
      because("get_devinf.bat failed: it ended with " + std::to_string(run.exitCode) +
              " (or could not be started, or was stopped).");
    }
    return HardwareCheck::Unreadable;
  }
  const auto line = ReadDeviceInfoLine(run.resultFile);
  if (!line) {
    because("get_devinf.bat ended with " + std::to_string(run.exitCode) + " but left no get_devinf.tmp.");
    return HardwareCheck::Unreadable;
  }
  // An empty answer is kept as such: the configuration is then unknown and the user is
  // asked, rather than judging by what an earlier query of another target left here.
  ctx.TargetInfo.DeviceInfo = *line;
  if (line->empty()) because("get_devinf.bat left an empty get_devinf.tmp: the target's configuration is unknown.");

  const std::string targetConfig = ComposeHardwareConfig(HardwareConfigValue(ctx.TargetInfo.DeviceInfo));
  if (EqualIgnoringCase(targetConfig, BuildHwConfig)) return HardwareCheck::Match;
  const bool accepted = ctx.ui.AskYesNo("Download the new firmware with hardware configuration = " + std::string(BuildHwConfig) +
                             " into the target which hardware configuration =" + targetConfig + " ?",
                         "Warning: hardware configuration doesn't match");
  if (!accepted) {
    if (CommandTrail* trail = ctx.ui.Trail()) trail->NoteRefusal();
  }
  return accepted ? HardwareCheck::Accepted : HardwareCheck::Refused;
}

// Unreadable counts as no, and its reason is dropped; a caller that has to explain the failure
// needs CheckHardware itself.
bool CheckHardwareConfig(AppContext& ctx, const std::string& macText) {
  const HardwareCheck check = CheckHardware(ctx, macText);
  return check == HardwareCheck::Match || check == HardwareCheck::Accepted;
}

}  // namespace quillex
