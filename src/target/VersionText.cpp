/*
 * Turns a raw version text into display text by exact lookup in a small table; a text not found
 * there is returned unchanged.
 */
#include "target/VersionText.h"

namespace quillex {

namespace {

struct KnownBuild {
  const char* rawText;
  const char* releaseName;
};

constexpr KnownBuild KnownBuilds[] = {
    {"1.7.1 Mar 30 2006 06:31:26", " 1.7.1RC9 [1.7.1-"},
    {"1.7.1 May 29 2006 05:29:06", " 1.7.1RC10 [1.7.1-"},
};

}  // namespace

std::string FormatVersionText(const std::string& rawText, const TargetRecord& target) {
  for (const KnownBuild& build : KnownBuilds) {
    if (rawText == build.rawText) {
      // The table entry leaves its bracket open for the device type, written in decimal: type 0x1A
      // turns " 1.7.1RC9 [1.7.1-" into " 1.7.1RC9 [1.7.1-26]".
      return build.releaseName + std::to_string(target.DeviceType) + "]" + "\n\nDevice Infomation:\n" +
             target.DeviceInfo;
    }
  }
  return rawText;
}

}  // namespace quillex
