#include <cstdlib>

#include "support/TestSupport.h"

namespace quillex::test {

void WriteTool(const std::filesystem::path& path, const ToolScript& script) {
  // The command interpreter misreads labels and jumps in files with bare LF line ends.
  std::string text;
  for (char c : script.batch) {
    if (c == '\n') text += '\r';
    text += c;
  }
  WriteFile(path, text);
}

void SetUserFolder(const std::filesystem::path& folder) {
  ::_wputenv_s(L"USERPROFILE", folder.wstring().c_str());
}

}  // namespace quillex::test
