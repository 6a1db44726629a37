// ifupdown's interfaces file, with source and source-directory lines. A sourced file
// and a folder of them sit beside it, so relative lines have something to find.
//
// Only lines that stay inside the scratch folder are tried: the fuzzer runs on a real
// machine, often as root, where "source //*/*" would read every file of /proc and /dev
// (and /proc/kmsg takes the kernel's messages away from their reader), and walking the
// whole tree for one input would leave no time for the others. Absolute and upward paths
// are the unit tests' part, /dev/zero and FIFOs among them.
#include <cctype>

#include "FuzzSupport.h"
#include "platform/posix/linux_net.h"

using namespace quillex;
using namespace quillex::fuzz;
using namespace quillex::platform::linuxnet;

namespace {

// Whether a source or source-directory line in `text` could name a path outside the
// folder of the file: an absolute word, "..", or a pattern that matches "." or ".."
// (a dot before a wildcard). Backslashes are dropped first, as the pattern matcher
// drops them. Errs on the side of "yes".
bool MayLeaveFolder(std::string_view raw) {
  std::string text;
  for (char c : raw) {
    if (c != '\\') text += c;
  }
  if (text.find("..") != std::string::npos) return true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool wordStart = i == 0 || std::isspace(static_cast<unsigned char>(text[i - 1])) != 0;
    if (text[i] == '/' && wordStart) return true;
    if (text[i] == '.' && i + 1 < text.size() && (text[i + 1] == '*' || text[i + 1] == '?' || text[i + 1] == '[')) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // -1: not kept in the corpus either.
  if (MayLeaveFolder(AsText(data, size))) return -1;
  const auto dir = ScratchDir() / "network";
  static const bool made = [&] {
    std::filesystem::create_directories(dir / "interfaces.d");
    WriteBytes(dir / "interfaces.d" / "usb0", "iface usb0 inet dhcp\n");
    WriteBytes(dir / "extra", "auto eth9\niface eth9 inet dhcp\nsource interfaces\n");
    return true;
  }();
  (void)made;
  const std::string text(AsText(data, size));
  WriteBytes(dir / "interfaces", text);

  const std::set<std::string> dhcp = IfupdownDhcpInterfaces(dir / "interfaces");
  for (const std::string& name : dhcp) {
    FUZZ_CHECK(!name.empty());
    for (unsigned char c : name) FUZZ_CHECK(std::isspace(c) == 0);
  }

  // A stanza after everything else is always found, whatever the lines before it.
  WriteBytes(dir / "interfaces", text + "\n\niface fuzz0 inet dhcp\n");
  const std::set<std::string> more = IfupdownDhcpInterfaces(dir / "interfaces");
  FUZZ_CHECK(more.count("fuzz0") == 1);
  for (const std::string& name : dhcp) FUZZ_CHECK(more.count(name) == 1);
  return 0;
}
