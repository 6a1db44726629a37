// DHCP evidence from running clients: a dhclient, dhcpcd or udhcpc in our network
// namespace whose command line names the interface.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/posix/linux_net.h"
#include "platform/posix/linux_text.h"

namespace quillex::platform::linuxnet {

namespace fs = std::filesystem;

namespace {

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The link text names the namespace, so two processes share one exactly when their texts are
// equal. readlinkat adds no terminating zero; the returned length bounds the string.
std::optional<std::string> NamespaceLink(int procFd, const std::string& pid) {
  char target[128];
  const ssize_t length = ::readlinkat(procFd, (pid + "/ns/net").c_str(), target, sizeof target);
  if (length <= 0) return std::nullopt;
  return std::string(target, static_cast<std::size_t>(length));
}

bool IsDhcpClient(const std::string& comm, const std::vector<std::string>& words) {
  if (comm == "dhclient" || comm == "dhcpcd" || comm == "udhcpc") return true;
  // For "busybox udhcpc -i eth0" the kernel's name is only "busybox", so the second word decides.
  return comm == "busybox" && words.size() >= 2 && BaseName(words[1]) == "udhcpc";
}

// First sieve, on the name alone. It lets every busybox through; IsDhcpClient settles those once
// the command line has been read.
bool MayBeDhcpClient(std::string_view comm) {
  return comm == "dhclient" || comm == "dhcpcd" || comm == "udhcpc" || comm == "busybox";
}

// The client behind one /proc entry. Reading comm first keeps the scan cheap: the
// command line is read only for the few processes whose name fits.
std::optional<DhcpClientProcess> ReadClientEntry(int procFd, const std::string& pid,
                                                 const std::optional<std::string>& ourNamespace) {
  char comm[64];
  const int fd = ::openat(procFd, (pid + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const ssize_t length = ::read(fd, comm, sizeof comm);
  ::close(fd);
  if (length <= 0) return std::nullopt;
  std::string_view name(comm, static_cast<std::size_t>(length));
  while (!name.empty() && name.back() == '\n') name.remove_suffix(1);
  if (!MayBeDhcpClient(name)) return std::nullopt;

  const auto cmdline = ReadSmallFile((pid + "/cmdline").c_str(), procFd);
  if (!cmdline || cmdline->empty()) return std::nullopt;  // ended (a zombie has none)
  DhcpClientProcess client;
  client.pid = std::atoi(pid.c_str());
  client.words = CommandLineWords(*cmdline);
  if (!IsDhcpClient(std::string(name), client.words)) return std::nullopt;

  // A client in another network namespace configures someone else's interface of the
  // same name. When its namespace cannot be read (another user's process), count it.
  if (ourNamespace) {
    const auto theirs = NamespaceLink(procFd, pid);
    if (theirs && *theirs != *ourNamespace) return std::nullopt;
  }
  return client;
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// Owns the descriptor that the relative openat and readlinkat calls start from. Copying is deleted
// because two owners would close it twice.
class ProcDir {
 public:
  explicit ProcDir(const fs::path& proc) : fd_(::open(proc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~ProcDir() {
    if (fd_ >= 0) ::close(fd_);
  }
  ProcDir(const ProcDir&) = delete;
  ProcDir& operator=(const ProcDir&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

// Arguments end in a zero byte, but blanks split too, so a command line held in one string gives
// the same words: "dhclient -i eth0" yields three either way. Empty arguments disappear.
std::vector<std::string> CommandLineWords(std::string_view cmdline) {
  std::vector<std::string> words;
  std::string word;
  for (char c : cmdline) {
    if (c == '\0' || c == ' ' || c == '\t' || c == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Processes in skip are not read again, yet they still go into listed. The caller can therefore
// drop clients whose id is no longer listed and pass the same set as the next skip. If the folder
// cannot be opened, the result is empty and listed stays untouched.
std::vector<DhcpClientProcess> ScanDhcpClients(const fs::path& proc, const std::set<int>& skip,
                                               std::set<int>* listed) {
  std::vector<DhcpClientProcess> clients;
  ProcDir dir(proc);
  if (dir.fd() < 0) return clients;
  const auto ourNamespace = NamespaceLink(dir.fd(), "self");
  // closedir also closes the descriptor given to fdopendir, so it gets a duplicate and dir keeps
  // its own for reading the entries.
  const int listFd = ::dup(dir.fd());
  if (listFd < 0) return clients;
  DIR* list = ::fdopendir(listFd);
  if (list == nullptr) {
    ::close(listFd);
    return clients;
  }
  while (const dirent* entry = ::readdir(list)) {
    const std::string_view pid(entry->d_name);
    // Nine digits at most keep the number within int: 999999999 fits, while ten digits might not.
    if (!AllDigits(pid) || pid.size() > 9) continue;
    const int number = std::atoi(entry->d_name);
    if (listed != nullptr) listed->insert(number);
    if (skip.count(number) != 0) continue;
    if (auto client = ReadClientEntry(dir.fd(), std::string(pid), ourNamespace)) clients.push_back(std::move(*client));
  }
  ::closedir(list);
  return clients;
}

// Repeats the scan's checks for one process, so an id since taken over by another kind of program
// gives nothing.
std::optional<DhcpClientProcess> ReadDhcpClient(const fs::path& proc, int pid) {
  ProcDir dir(proc);
  if (dir.fd() < 0) return std::nullopt;
  return ReadClientEntry(dir.fd(), std::to_string(pid), NamespaceLink(dir.fd(), "self"));
}

bool ClientNamesInterface(const DhcpClientProcess& client, const std::string& name) {
  // Word 0 is the program itself. For eth0, the words "eth0", "-ieth0" and "--interface=eth0"
  // match; a client started without naming an interface matches none.
  for (std::size_t i = 1; i < client.words.size(); ++i) {
    const std::string& word = client.words[i];
    if (word == name || word == "-i" + name || word == "--interface=" + name) return true;
  }
  return false;
}

}  // namespace quillex::platform::linuxnet
