/*
 * Checks how AdapterNameFromNpfName cuts an adapter's name out of a capture device name, with a
 * table of inputs and expected results.
 */
#include <gtest/gtest.h>

#include "platform/adapter_table.h"

namespace quillex::platform {
namespace {

TEST(AdapterNameFromNpfNameTest, PrefixThenUpToWhiteSpace) {
  struct Case {
    const char* name;
    std::string captureName;
    std::optional<std::string> expected;
  };
  // A bare prefix gives an empty name, while a missing prefix gives no name at all; the prefix
  // must match in case too.
  const Case cases[] = {
      {"plain", "\\Device\\NPF_{4E2A-11}", "{4E2A-11}"},
      {"stops at a blank", "\\Device\\NPF_{4E2A-11} extra", "{4E2A-11}"},
      {"stops at a tab", "\\Device\\NPF_{X}\tmore", "{X}"},
      {"prefix only", "\\Device\\NPF_", ""},
      {"no prefix", "eth0", std::nullopt},
      {"prefix in other case", "\\device\\npf_{X}", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AdapterNameFromNpfName(c.captureName), c.expected);
  }
}

}  // namespace
}  // namespace quillex::platform
