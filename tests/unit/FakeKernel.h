// A Kernel folder of tiny scripts standing in for one target, for the upgrade tests.
// Each script writes what the real tool would, and the flash script also records how it
// was started (flash_args.txt, flash_cwd.txt) and the parameters it saw (flash_params.txt).
// UpgradeCommandTest is the folder and context the upgrade command tests share.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/AppContext.h"
#include "core/BuildInfo.h"
#include "support/TestSupport.h"

namespace quillex::test {

struct FakeTarget {
  int probeExit = 0;
  std::optional<int> flashExit = 0;  // nullopt: no program_flash.bat at all
  std::string versionAfterFlash = std::string(BuildFirmwareId);
  std::string devinf = "dev=Quillex5 mac=02:A7:3C:00:00:00 hw=Phone 4-20 #1.0 pin=4 lines=1";
};

inline void InstallKernel(const std::filesystem::path& appDir, const FakeTarget& target) {
  const auto kernel = appDir / "Kernel";
  std::filesystem::create_directories(kernel);
  WriteScript(kernel / "read.exe", "#!/bin/bash\nexit " + std::to_string(target.probeExit) + "\n");
  if (target.flashExit) {
    WriteScript(kernel / "program_flash.bat",
                "#!/bin/bash\necho \"$*\" > flash_args.txt\npwd > flash_cwd.txt\n"
                "cp ../Tool/prm_Quillex5.inf flash_params.txt\nexit " +
                    std::to_string(*target.flashExit) + "\n");
  }
  WriteScript(kernel / "version.bat",
              "#!/bin/bash\nprintf '%s\\n' '" + target.versionAfterFlash + "' > verinfo.txt\n");
  WriteScript(kernel / "get_device_type.bat", "#!/bin/bash\necho 0x05 > get_device_type.tmp\n");
  WriteScript(kernel / "get_devinf.bat", "#!/bin/bash\necho \"$*\" > devinf_args.txt\n"
                                         "printf '%s\\n' '" + target.devinf + "' > get_devinf.tmp\n");
}

// A temporary utility folder, and the context of an upgrade of 02-A7-3C-00-00-00 through
// 192.0.2.2 as the Upgrade tab leaves it. Each test installs the Kernel it needs.
class UpgradeCommandTest : public ::testing::Test {
 protected:
  UpgradeCommandTest() {
    ctx.CurrentIp = "192.0.2.2";
    ctx.UpgradeMac = Mac{{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x00}};
  }
  std::filesystem::path Kernel() const { return dir.path() / "Kernel"; }

  TempDir dir;
  RecordingUi ui;
  RecordingLog log;
  AppContext ctx{ui, dir.path()};
};

}  // namespace quillex::test
