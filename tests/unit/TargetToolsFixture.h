// A temporary utility folder whose Kernel holds tiny stand-ins for version.bat,
// get_device_type.bat and get_devinf.bat. Each stand-in notes its name and words in
// calls.log, then runs the shell lines a test gives it (in Kernel, where it must leave
// its result file).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/AppContext.h"
#include "support/TestSupport.h"

namespace quillex::test {

inline const std::string TestIp = "192.0.2.2";
inline const std::string TestMac = "02-A7-3C-00-00-00";

class TargetToolsTest : public ::testing::Test {
 protected:
  TargetToolsTest() {
    ctx.CurrentIp = TestIp;
    Tool("version.bat", "printf '1.7.5 current build\\n' > verinfo.txt");
    Tool("get_device_type.bat", "printf '05\\n' > get_device_type.tmp");
    Tool("get_devinf.bat", "printf 'dev=Q5 hw=Phone 4-20 #1.0 pin=4\\r\\nsecond line\\r\\n' > get_devinf.tmp");
  }

  void Tool(const std::string& name, const std::string& lines) {
    WriteScript(Kernel() / name, "#!/bin/bash\necho \"$(basename \"$0\") $*\" >> ../calls.log\n" + lines + "\n");
  }

  std::filesystem::path Kernel() const { return dir.path() / "Kernel"; }
  std::string Calls() const { return ReadFile(dir.path() / "calls.log"); }

  TempDir dir;
  RecordingUi ui;
  RecordingLog log;
  AppContext ctx{ui, dir.path()};
};

}  // namespace quillex::test
