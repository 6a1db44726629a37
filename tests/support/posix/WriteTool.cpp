#include "support/TestSupport.h"

namespace quillex::test {

void WriteTool(const std::filesystem::path& path, const ToolScript& script) {
  WriteScript(path, script.posix);
}

}  // namespace quillex::test
