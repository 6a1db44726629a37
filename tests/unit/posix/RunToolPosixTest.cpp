// Exit codes and argument words as POSIX hands them over: an 8-bit status, and the
// argument text split into words for a program started without a shell.
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "tools/RunTool.h"

namespace quillex {
namespace {

using test::ReadFile;
using test::RecordingUi;
using test::TempDir;
using test::WriteScript;

class RunToolPosixTest : public ::testing::Test {
 protected:
  TempDir dir;
  RecordingUi ui;
  AppContext ctx{ui, dir.path()};

  std::string Script(const std::string& name, const std::string& body) {
    WriteScript(dir.path() / name, "#!/bin/bash\n" + body);
    return (dir.path() / name).string();
  }
};

TEST_F(RunToolPosixTest, ReturnsTheToolsExitCodeAsSignedNumber) {
  struct Case {
    const char* name;
    const char* body;
    int expected;
  };
  const Case cases[] = {
      {"zero", "exit 0\n", 0},
      {"one", "exit 1\n", 1},
      {"negative", "exit -105\n", -105},
      {"high status reads as negative", "exit 151\n", -105},
      {"minus one", "exit -1\n", -1},
      // A POSIX status has 8 bits: 259 arrives as 3 and must not look like "still running".
      {"259 wraps", "exit 259\n", 3},
      {"killed by a signal", "kill -9 $$\n", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunTool(ctx, Script("tool.sh", c.body), ""), c.expected);
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RunToolPosixTest, ArgumentTextReachesTheToolAsItsWords) {
  const std::string tool = Script("args.sh", "printf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/args.out\"\n");
  struct Case {
    const char* args;
    const char* expected;
  };
  const Case cases[] = {
      {"", "0\n"},
      {" 192.0.2.7 02-A7-3C-00-00-01", "2\n192.0.2.7\n02-A7-3C-00-00-01\n"},
      {"-i 192.0.2.7 -m 02-A7-3C-00-00-01 -a 0x0", "6\n-i\n192.0.2.7\n-m\n02-A7-3C-00-00-01\n-a\n0x0\n"},
      {"a  b\tc ", "3\na\nb\nc\n"},
      {"$HOME;rm *", "2\n$HOME;rm\n*\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ASSERT_EQ(RunTool(ctx, tool, c.args), 0);
    EXPECT_EQ(ReadFile(dir.path() / "args.out"), c.expected);
  }
}

}  // namespace
}  // namespace quillex
