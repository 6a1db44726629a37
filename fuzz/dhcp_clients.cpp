// /proc as the DHCP client scan reads it: a process's comm and its command line.
#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzSupport.h"
#include "platform/posix/linux_net.h"

using namespace quillex;
using namespace quillex::fuzz;
using namespace quillex::platform::linuxnet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  static const char* const names[] = {"dhclient\n", "dhcpcd\n", "udhcpc\n", "busybox\n"};
  const std::size_t pick = in.ConsumeIntegralInRange<std::size_t>(0, 4);
  const std::string comm = pick < 4 ? names[pick] : in.ConsumeRandomLengthString(80);
  const std::string cmdline = in.ConsumeRemainingBytesAsString();

  static const auto proc = [] {
    const auto made = ScratchDir() / "proc";
    std::filesystem::create_directories(made / "4242");
    return made;
  }();
  static const auto commFile = proc / "4242" / "comm";
  static const auto cmdlineFile = proc / "4242" / "cmdline";
  WriteBytes(commFile, comm);
  WriteBytes(cmdlineFile, cmdline);

  const std::vector<DhcpClientProcess> clients = ScanDhcpClients(proc);
  FUZZ_CHECK(clients.size() <= 1);
  const std::vector<std::string> words = CommandLineWords(cmdline);
  // Words are never empty and hold no separator; no other byte is lost.
  std::string kept;
  for (char c : cmdline) {
    if (c != '\0' && c != ' ' && c != '\t' && c != '\n') kept += c;
  }
  std::string joined;
  for (const std::string& word : words) {
    FUZZ_CHECK(!word.empty() && word.find_first_of(std::string(" \t\n\0", 4)) == std::string::npos);
    joined += word;
  }
  FUZZ_CHECK(joined == kept);

  if (clients.empty()) return 0;
  const DhcpClientProcess& client = clients.front();
  FUZZ_CHECK(client.pid == 4242 && client.words == words);
  // Only a process named as a client is one: comm as read (64 bytes at most, the line
  // feeds at its end dropped) is one of the four names, whether picked or made up.
  std::string name = comm.substr(0, 64);
  while (!name.empty() && name.back() == '\n') name.pop_back();
  bool isClientName = false;
  for (const char* known : names) isClientName = isClientName || name + "\n" == known;
  FUZZ_CHECK(isClientName);
  const auto again = ReadDhcpClient(proc, 4242);
  FUZZ_CHECK(again.has_value() && again->words == client.words);
  // Naming the interface is a whole word (or its -i / --interface= form) after the first.
  bool named = false;
  for (std::size_t i = 1; i < words.size(); ++i) named = named || words[i] == "eth0" || words[i] == "-ieth0" || words[i] == "--interface=eth0";
  FUZZ_CHECK(ClientNamesInterface(client, "eth0") == named);
  return 0;
}
