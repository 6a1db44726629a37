// A full disk, imitated with the process's file size limit: writes past it fail for
// every user, privileged or not.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include "support/TestSupport.h"
#include "upgrade/ParamFiles.h"

namespace quillex {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RecordingUi;
using test::TempDir;
using test::WriteFile;

// Files may grow to `limit` bytes while the object lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a killed process
    rlimit lowered = saved_;
    lowered.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit saved_{};
  void (*oldHandler_)(int) = nullptr;
};

std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(ParamFilesFullDiskTest, NoShortenedFileIsLeftAndNoGoodFileReplaced) {
  const std::string params(256 * 1024, 'p');
  struct Case {
    const char* name;
    bool storedPresent;
    const char* failingFile;
  };
  for (const Case& c : {Case{"making the stored file", false, "prm_Quillex5.dat"},
                        Case{"writing the plain file", true, "prm_Quillex5.inf"}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    RecordingUi ui;
    AppContext ctx{ui, dir.path()};
    const fs::path plain = PlainParamPath(ctx);
    WriteFile(plain, "a good plain file\n");
    if (c.storedPresent) {
      // A stored file that decodes to 256 KiB, made while the disk still had room.
      WriteFile(ScrambledParamPath(ctx), params);
    } else {
      WriteFile(plain, params);
    }
    const std::string plainBefore = ReadFile(plain);
    const auto filesBefore = FilesIn(dir.path() / "Tool");

    bool prepared = true;
    {
      const FileSizeLimit limit(16 * 1024);
      prepared = PrepareParamFiles(ctx);
    }

    EXPECT_FALSE(prepared);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, "Can't create " + (dir.path() / "Tool" / c.failingFile).string());
    EXPECT_EQ(ReadFile(plain), plainBefore);
    EXPECT_EQ(FilesIn(dir.path() / "Tool"), filesBefore);
  }
}

}  // namespace
}  // namespace quillex
