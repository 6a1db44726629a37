// get_stations.tmp: addresses one after another, as long as each reads completely.
#include "FuzzSupport.h"
#include "core/ResultFiles.h"
#include "core/ScannedMac.h"

using namespace quillex;
using namespace quillex::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<std::string> content = TextModeText(AsText(data, size));

  const std::vector<ScannedMac> list = ScanColonMacList(*content);
  // "0:0:0:0:0:0" is the shortest address: no more can be listed than fit.
  FUZZ_CHECK(list.size() * 11 <= content->size());

  // The list as the dialog shows it reads back as the same list.
  std::string shown;
  for (const ScannedMac& address : list) {
    FUZZ_CHECK(address.Complete());
    shown += address.Text() + "\n";
  }
  const std::vector<ScannedMac> reread = ScanColonMacList(shown);
  FUZZ_CHECK(reread.size() == list.size());
  for (std::size_t i = 0; i < list.size(); ++i) FUZZ_CHECK(reread[i].numbers == list[i].numbers);

  // The first address is the one the MAC query would read from the same file.
  std::size_t pos = 0;
  const ScannedMac first = ScanColonMac(*content, pos);
  FUZZ_CHECK(first.Complete() == !list.empty());
  if (!list.empty()) FUZZ_CHECK(first.numbers == list.front().numbers);
  return 0;
}
