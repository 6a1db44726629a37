/*
 * Writes tools as shell scripts and sets HOME, the POSIX side of two helpers declared in
 * TestSupport.h.
 */
#include <cstdlib>

#include "support/TestSupport.h"

namespace quillex::test {

void WriteTool(const std::filesystem::path& path, const ToolScript& script) {
  WriteScript(path, script.posix);
}

void SetUserFolder(const std::filesystem::path& folder) { ::setenv("HOME", folder.c_str(), 1); }

}  // namespace quillex::test
