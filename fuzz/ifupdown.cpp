// ifupdown's interfaces file, with source and source-directory lines. A sourced file
// and a folder of them sit beside it, so relative lines have something to find.
#include <cctype>

#include "FuzzSupport.h"
#include "platform/posix/linux_net.h"

using namespace quillex;
using namespace quillex::fuzz;
using namespace quillex::platform::linuxnet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
