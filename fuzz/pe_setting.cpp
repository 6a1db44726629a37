// The Diagnose PE setting (with an interface address of any text that fits its
// buffer): only a setting that is one plain word and keeps per_test.bat's
// arguments within their limit is passed on, and the words the tool then gets are the
// ones meant.
#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzSupport.h"
#include "core/AppContext.h"
#include "diag/Diagnose.h"
#include "platform/process.h"

using namespace quillex;
using namespace quillex::fuzz;

namespace {

bool IsPlain(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '-' || c == '_';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string ip = in.ConsumeRandomLengthString(IpTextBufferSize - 1);
  Mac local;
  Mac remote;
  for (auto& b : local.bytes) b = in.ConsumeIntegral<std::uint8_t>();
  for (auto& b : remote.bytes) b = in.ConsumeIntegral<std::uint8_t>();
  const std::string setting = in.ConsumeRemainingBytesAsString();

  const auto problem = PeSettingProblem(ip, local, remote, setting);
  const std::string arguments = PerTestArguments(ip, local, remote, setting);
  if (!problem) {
    FUZZ_CHECK(!setting.empty());
    for (char c : setting) FUZZ_CHECK(IsPlain(c));
    FUZZ_CHECK(arguments.size() <= PerTestArgumentLimit);
    // The tool gets the address's words, both MACs, the setting and the two counts.
    auto expected = platform::SplitArgumentText(ip);
    for (const std::string& word : {MacHyphenText(local), MacHyphenText(remote), setting, std::string("1400"),
                                    std::string("10000")}) {
      expected.push_back(word);
    }
    FUZZ_CHECK(platform::SplitArgumentText(arguments) == expected);
    return 0;
  }
  FUZZ_CHECK(!problem->empty());
  bool plain = !setting.empty();
  for (char c : setting) plain = plain && IsPlain(c);
  if (plain) FUZZ_CHECK(arguments.size() > PerTestArgumentLimit);
  // Where the box names the room left, it is less than what was typed.
  const std::string marker = "takes at most ";
  if (const auto at = problem->find(marker); plain && at != std::string::npos) {
    const std::string number = problem->substr(at + marker.size(), problem->find(' ', at + marker.size()) - at - marker.size());
    FUZZ_CHECK(number.size() <= 3);
    FUZZ_CHECK(std::stoul(number) < setting.size());
  }
  return 0;
}
