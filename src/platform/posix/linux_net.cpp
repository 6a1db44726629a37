/*
 * Finds out from small system files and the process list whether an interface is configured by
 * DHCP and whether it can carry frames to a target. The parsers are free functions that take a
 * root path or a text and keep nothing between calls. DhcpEvidence runs them in turn until one
 * says yes, and holds the caches: NetworkManager answers by connection, the ifupdown set, and the
 * clients and process ids of the last scan. The caller passes in the time, and cache ages are
 * measured against it. ChooseAddress stands apart from that ladder and works on addresses handed
 * to it.
 */
#include "platform/posix/linux_net.h"

#include <dirent.h>
#include <fcntl.h>
#include <glob.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <system_error>

#include "platform/ipv4_text.h"

namespace quillex::platform::linuxnet {

namespace fs = std::filesystem;

namespace {

constexpr int ArphrdEther = 1;
constexpr unsigned long IffLoopback = 0x8;
constexpr unsigned long IffNoArp = 0x80;

// The whole content of a small file (relative to `dirFd` when that is given); nullopt
// when it cannot be read. Plain system calls: these run several times a second.
std::optional<std::string> ReadSmallFile(const char* path, int dirFd = AT_FDCWD) {
  const int fd = ::openat(dirFd, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    // An error after the open ends the loop just as end of file does, so the caller gets the bytes
    // read so far, perhaps none. Only a failed open gives nullopt.
    if (got <= 0) break;
    content.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return content;
}

std::optional<std::string> ReadSmallFile(const fs::path& path) { return ReadSmallFile(path.c_str()); }

// The casts matter: a negative char passed to isspace is undefined behaviour. For text of blanks
// alone the first loop runs to the end and the result is empty.
std::string Trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])) != 0) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0) --end;
  return std::string(text.substr(begin, end - begin));
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

bool Exists(const fs::path& path) {
  std::error_code error;
  // Looks at the entry itself and does not follow it, so a link counts as present even when its
  // target is gone. The error_code form keeps a vanished entry from throwing.
  return fs::exists(fs::symlink_status(path, error));
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// ----- capture devices -------------------------------------------------------------

LinkFacts ReadLinkFacts(const fs::path& sysClassNet, const std::string& name) {
  LinkFacts facts;
  // A name that is not a plain interface name never reaches the file system.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return facts;
  const fs::path dir = sysClassNet / name;
  std::error_code error;
  if (!fs::is_directory(dir, error)) return facts;
  facts.exists = true;

  if (auto type = ReadSmallFile(dir / "type")) facts.type = std::atoi(type->c_str());
  if (auto flags = ReadSmallFile(dir / "flags")) {
    // The file holds hexadecimal text with a 0x prefix, which base 16 accepts: 0x1003 has neither
    // bit set, so both facts stay false.
    const unsigned long value = std::strtoul(flags->c_str(), nullptr, 16);
    facts.loopback = (value & IffLoopback) != 0;
    facts.noArp = (value & IffNoArp) != 0;
  }
  facts.enslaved = Exists(dir / "master");

  // The most telling entry is tested first. A physical wireless card also has a device entry, and
  // what has none of these entries is taken as virtual.
  if (Exists(dir / "wireless") || Exists(dir / "phy80211")) {
    facts.kind = DeviceKind::Wireless;
  } else if (Exists(dir / "bridge")) {
    facts.kind = DeviceKind::Bridge;
  } else if (Exists(dir / "device")) {
    facts.kind = DeviceKind::Ethernet;
  } else {
    facts.kind = DeviceKind::Virtual;
  }
  return facts;
}

// The defaults of LinkFacts fail this test, so an interface that is missing or whose type cannot
// be read is refused.
bool CanReachTarget(const LinkFacts& facts) {
  return facts.exists && facts.type == ArphrdEther && !facts.loopback && !facts.noArp && !facts.enslaved;
}

// ----- step 1 ----------------------------------------------------------------------

AddressChoice ChooseAddress(const std::vector<Ipv4Address>& addresses) {
  const Ipv4Address* chosen = nullptr;
  for (const Ipv4Address& address : addresses) {
    const bool linkLocal = address.bytes[0] == 169 && address.bytes[1] == 254;
    if (!linkLocal) {
      chosen = &address;
      break;
    }
    if (chosen == nullptr) chosen = &address;
  }
  AddressChoice choice;
  if (chosen == nullptr) return choice;
  const auto& b = chosen->bytes;
  choice.ipText = Ipv4Text(b);
  const bool linkLocal = b[0] == 169 && b[1] == 254;
  // A link-local address is picked by the host itself, so even one with a lifetime is no lease.
  choice.lease = !linkLocal && !chosen->permanent;
  return choice;
}

// ----- step 2: systemd-networkd ----------------------------------------------------

namespace {

// A value that turns on IPv6 alone, such as ipv6, is not in the set and gives false, as does an
// unknown word.
bool Dhcp4Value(const std::string& value) {
  static const std::set<std::string> on = {"yes", "y", "true", "t", "on", "1", "ipv4", "v4", "both"};
  return on.count(Lower(value)) != 0;
}

// The value of KEY=VALUE in a networkd state file, quotes removed.
std::optional<std::string> StateValue(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // The equals sign is part of the comparison. Looking for NETWORK_FILE compares 13 characters,
    // so a NETWORK_FILE_DROP_INS line differs at the last of them and is passed over.
    if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
    std::string value = Trim(line.substr(key.size() + 1));
    // The size check keeps a lone quote, which is both front and back, from being taken for a
    // pair.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
  }
  return std::nullopt;
}

}  // namespace

// The last DHCP line in a [Network] section wins, and a text without one returns `before`
// unchanged. That lets calls be chained: after a file with DHCP=yes, a drop-in that is silent
// keeps true and one with DHCP=no gives false.
bool NetworkFileEnablesDhcp4(const std::string& text, bool before) {
  bool dhcp = before;
  bool inNetwork = false;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';') continue;
    if (trimmed[0] == '[') {
      // Any other section header switches this off, so a DHCP key elsewhere is not read.
      inNetwork = trimmed == "[Network]";
      continue;
    }
    if (!inNetwork) continue;
    const auto equals = trimmed.find('=');
    if (equals == std::string::npos || Trim(trimmed.substr(0, equals)) != "DHCP") continue;
    dhcp = Dhcp4Value(Trim(trimmed.substr(equals + 1)));
  }
  return dhcp;
}

std::optional<bool> NetworkdUsesDhcp(const HostPaths& paths, int ifindex) {
  const auto state = ReadSmallFile(paths.run / "systemd" / "netif" / "links" / std::to_string(ifindex));
  if (!state) return std::nullopt;
  const auto networkFile = StateValue(*state, "NETWORK_FILE");
  if (!networkFile || networkFile->empty()) return std::nullopt;
  bool dhcp = false;
  // The path is used just as the state file gives it, not placed under paths.run. If the file
  // cannot be read the value stays false, and a drop-in can still turn it on.
  if (auto text = ReadSmallFile(*networkFile)) dhcp = NetworkFileEnablesDhcp4(*text, dhcp);
  // Drop-ins come after the file and override it.
  if (auto dropIns = StateValue(*state, "NETWORK_FILE_DROP_INS")) {
    for (const std::string& dropIn : Words(*dropIns)) {
      if (auto text = ReadSmallFile(dropIn)) dhcp = NetworkFileEnablesDhcp4(*text, dhcp);
    }
  }
  return dhcp;
}

// ----- step 3: NetworkManager ------------------------------------------------------

std::optional<NmDeviceState> ReadNmDeviceState(const HostPaths& paths, int ifindex) {
  const auto text = ReadSmallFile(paths.run / "NetworkManager" / "devices" / std::to_string(ifindex));
  if (!text) return std::nullopt;
  // A file without a [device] section yields the defaults, unmanaged and without a connection,
  // which NetworkManagerSaysDhcp takes as a no.
  NmDeviceState state;
  bool inDevice = false;
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line)) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    if (trimmed[0] == '[') {
      inDevice = trimmed == "[device]";
      continue;
    }
    if (!inDevice) continue;
    const auto equals = trimmed.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = Trim(trimmed.substr(0, equals));
    const std::string value = Trim(trimmed.substr(equals + 1));
    if (key == "managed") state.managed = Lower(value) == "true" || value == "1";
    if (key == "connection-uuid") state.connectionUuid = value;
  }
  return state;
}

// ----- step 4: ifupdown ------------------------------------------------------------

namespace {

// The first file has depth 0, so files down to depth 8 are read. `seen` cannot stop every loop: a
// file that sources ./interfaces gets a longer path each round, with one more dot in it, and only
// this limit ends that.
constexpr int MaxSourceDepth = 8;

void ParseIfupdown(const fs::path& file, int depth, std::set<fs::path>& seen, std::set<std::string>& dhcp);

void ParseSourced(const std::string& pattern, const fs::path& base, int depth, std::set<fs::path>& seen,
                  std::set<std::string>& dhcp) {
  // A relative pattern counts from the folder of the file that holds the line, not from the
  // working directory.
  const fs::path full = fs::path(pattern).is_absolute() ? fs::path(pattern) : base / pattern;
  glob_t matches{};
  // glob returns nonzero when nothing matches, so such a pattern adds nothing.
  if (::glob(full.c_str(), 0, nullptr, &matches) == 0) {
    for (std::size_t i = 0; i < matches.gl_pathc; ++i) ParseIfupdown(matches.gl_pathv[i], depth + 1, seen, dhcp);
  }
  ::globfree(&matches);
}

void ParseSourceDirectory(const std::string& name, const fs::path& base, int depth, std::set<fs::path>& seen,
                          std::set<std::string>& dhcp) {
  const fs::path dir = fs::path(name).is_absolute() ? fs::path(name) : base / name;
  std::error_code error;
  std::vector<fs::path> files;
  // A folder that cannot be opened sets `error` and gives no files. An error midway ends the loop,
  // and the names gathered so far are still parsed.
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    // Like run-parts: only names of letters, digits, '_' and '-'.
    const std::string file = it->path().filename().string();
    // So eth0 and lan-1 are read, while eth0.bak is left out because of its dot.
    const bool plain = !file.empty() && std::all_of(file.begin(), file.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
    });
    if (plain) files.push_back(it->path());
  }
  // Directory order is unspecified; sorting makes the parse order repeatable.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) ParseIfupdown(file, depth + 1, seen, dhcp);
}

void ParseIfupdown(const fs::path& file, int depth, std::set<fs::path>& seen, std::set<std::string>& dhcp) {
  // Each path is parsed once, which ends the recursion when a file sources itself by the same
  // path.
  if (depth > MaxSourceDepth || !seen.insert(file).second) return;
  const auto text = ReadSmallFile(file);
  if (!text) return;
  std::istringstream in(*text);
  std::string line;
  std::string logical;
  while (std::getline(in, line)) {
    // A backslash at the end joins the next line.
    if (!line.empty() && line.back() == '\\') {
      // The space keeps the words on both sides apart: "iface eth0" continued by "inet dhcp" must
      // give four words.
      logical += line.substr(0, line.size() - 1) + " ";
      continue;
    }
    logical += line;
    const std::vector<std::string> words = Words(logical);
    logical.clear();
    if (words.empty() || words[0][0] == '#') continue;
    // words[1] is the interface name. An inet6 stanza does not count, since only IPv4 is asked
    // about.
    if (words[0] == "iface" && words.size() >= 4 && words[2] == "inet" && words[3] == "dhcp") {
      dhcp.insert(words[1]);
    } else if (words[0] == "source" && words.size() >= 2) {
      ParseSourced(words[1], file.parent_path(), depth, seen, dhcp);
    } else if (words[0] == "source-directory" && words.size() >= 2) {
      ParseSourceDirectory(words[1], file.parent_path(), depth, seen, dhcp);
    }
  }
}

}  // namespace

std::set<std::string> IfupdownDhcpInterfaces(const fs::path& interfacesFile) {
  std::set<std::string> dhcp;
  std::set<fs::path> seen;
  ParseIfupdown(interfacesFile, 0, seen, dhcp);
  return dhcp;
}

// ----- step 5: running DHCP clients ------------------------------------------------

namespace {

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> NamespaceLink(int procFd, const std::string& pid) {
  char target[128];
  // readlinkat adds no terminating NUL, so the string is built from the returned length. The
  // link's text identifies the namespace, and equal texts mean the same one.
  const ssize_t length = ::readlinkat(procFd, (pid + "/ns/net").c_str(), target, sizeof target);
  if (length <= 0) return std::nullopt;
  return std::string(target, static_cast<std::size_t>(length));
}

bool IsDhcpClient(const std::string& comm, const std::vector<std::string>& words) {
  if (comm == "dhclient" || comm == "dhcpcd" || comm == "udhcpc") return true;
  // busybox runs many tools under one process name, so the tool is taken from the first argument,
  // with its folder removed.
  return comm == "busybox" && words.size() >= 2 && BaseName(words[1]) == "udhcpc";
}

// A first filter on the name alone. It lets every busybox through, and IsDhcpClient decides once
// the words are known.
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
  // One read is enough, as the kernel keeps these names to 15 characters and a line feed.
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
  std::string word;
  for (char c : *cmdline) {
    // Arguments end in NUL, but a client that retitles itself may leave one string: "dhcpcd: eth0
    // [ip4]" must split at the blanks for eth0 to become a word of its own.
    if (c == '\0' || c == ' ' || c == '\t' || c == '\n') {
      if (!word.empty()) client.words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  // The last word is still pending when the text does not end in a separator.
  if (!word.empty()) client.words.push_back(word);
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

// Owns the descriptor of the proc folder for one scan or look-up. Copying is barred because two
// owners would close the same descriptor. A failed open leaves it negative, so callers test fd()
// first.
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

std::vector<DhcpClientProcess> ScanDhcpClients(const fs::path& proc, const std::set<int>& skip,
                                               std::set<int>* listed) {
  std::vector<DhcpClientProcess> clients;
  ProcDir dir(proc);
  if (dir.fd() < 0) return clients;
  const auto ourNamespace = NamespaceLink(dir.fd(), "self");
  // closedir closes the descriptor that fdopendir took over, while `dir` closes its own and needs
  // it for the reads below. Hence each gets one.
  const int listFd = ::dup(dir.fd());
  if (listFd < 0) return clients;
  DIR* list = ::fdopendir(listFd);
  if (list == nullptr) {
    ::close(listFd);
    return clients;
  }
  while (const dirent* entry = ::readdir(list)) {
    const std::string_view pid(entry->d_name);
    // Nine digits at most, 999999999, always fit an int, so atoi cannot overflow. Names such as
    // self are dropped here.
    if (!AllDigits(pid) || pid.size() > 9) continue;
    const int number = std::atoi(entry->d_name);
    // Noted before the skip test, so that a skipped process still counts as present. Rescan relies
    // on this to keep the clients it already knows.
    if (listed != nullptr) listed->insert(number);
    if (skip.count(number) != 0) continue;
    if (auto client = ReadClientEntry(dir.fd(), std::string(pid), ourNamespace)) clients.push_back(std::move(*client));
  }
  ::closedir(list);
  return clients;
}

// Applies the same name and namespace tests as the scan, so a process id taken over by another
// program gives nullopt.
std::optional<DhcpClientProcess> ReadDhcpClient(const fs::path& proc, int pid) {
  ProcDir dir(proc);
  if (dir.fd() < 0) return std::nullopt;
  return ReadClientEntry(dir.fd(), std::to_string(pid), NamespaceLink(dir.fd(), "self"));
}

bool ClientNamesInterface(const DhcpClientProcess& client, const std::string& name) {
  // Word 0 is the program itself. A separate "-i eth0" matches through the bare name, and the
  // joined forms are tested beside it. A client that names no interface matches none.
  for (std::size_t i = 1; i < client.words.size(); ++i) {
    const std::string& word = client.words[i];
    if (word == name || word == "-i" + name || word == "--interface=" + name) return true;
  }
  return false;
}

// ----- the ladder ------------------------------------------------------------------

DhcpEvidence::DhcpEvidence(HostPaths paths, NmMethodQuery nmQuery)
    : paths_(std::move(paths)), nmQuery_(std::move(nmQuery)) {}

bool DhcpEvidence::UsesDhcp(int ifindex, const std::string& name, Clock::time_point now) {
  // A false from networkd is not final: it is treated like nullopt, and the later steps still get
  // their say.
  if (NetworkdUsesDhcp(paths_, ifindex).value_or(false)) return true;
  if (NetworkManagerSaysDhcp(ifindex, now)) return true;
  if (IfupdownSaysDhcp(name, now)) return true;
  return ClientRunsFor(name, now);
}

bool DhcpEvidence::NetworkManagerSaysDhcp(int ifindex, Clock::time_point now) {
  const auto state = ReadNmDeviceState(paths_, ifindex);
  if (!state || !state->managed || state->connectionUuid.empty() || !nmQuery_) return false;
  auto found = nmAnswers_.find(state->connectionUuid);
  // A nullopt answer is kept as well, so a daemon that cannot tell is not asked again at every
  // call. An answer is used until it is 30 seconds old.
  if (found == nmAnswers_.end() || now - found->second.when >= NmLifetime) {
    // Asking costs a round trip to the daemon, so its answer is kept for a while.
    found = nmAnswers_.insert_or_assign(state->connectionUuid, NmAnswer{nmQuery_(state->connectionUuid), now}).first;
  }
  // An empty optional never equals a string, so no answer means no.
  return found->second.method == "auto";
}

bool DhcpEvidence::IfupdownSaysDhcp(const std::string& name, Clock::time_point now) {
  if (!ifupdownRead_ || now - *ifupdownRead_ >= ScanLifetime) {
    ifupdownDhcp_ = IfupdownDhcpInterfaces(paths_.etc / "network" / "interfaces");
    ifupdownRead_ = now;
  }
  return ifupdownDhcp_.count(name) != 0;
}

void DhcpEvidence::Rescan(Clock::time_point now) {
  ++scanCount_;
  scanned_ = now;
  std::set<int> listed;
  // A full scan at 0 seconds is followed by partial ones, at the earliest every 2 seconds, until
  // 30 seconds have passed. Only a full scan moves fullyScanned_, while scanned_ moves each time.
  if (!fullyScanned_ || now - *fullyScanned_ >= FullScanLifetime) {
    clients_ = ScanDhcpClients(paths_.proc, {}, &listed);
    fullyScanned_ = now;
  } else {
    // Reading every process costs a few microseconds each; most were read last time.
    auto found = ScanDhcpClients(paths_.proc, seenPids_, &listed);
    std::erase_if(clients_, [&](const DhcpClientProcess& client) { return listed.count(client.pid) == 0; });
    // No client is added twice: the ids of those kept are in seenPids_, which this scan skipped.
    clients_.insert(clients_.end(), found.begin(), found.end());
  }
  // Replaced, not merged, and only after the old set has served as the skip list. Ids that ended
  // drop out, so one reused later is read as new.
  seenPids_ = std::move(listed);
}

bool DhcpEvidence::ClientRunsFor(const std::string& name, Clock::time_point now) {
  // A newly started client can go unnoticed until the last scan is 2 seconds old.
  if (!scanned_ || now - *scanned_ >= ScanLifetime) Rescan(now);
  // A client we know of may have ended since (or its process id been taken by another
  // program): look at it again, so a stopped client shows on the next look-up.
  for (auto it = clients_.begin(); it != clients_.end();) {
    // Clients of other interfaces stay in the list unread, so a call costs a read only for those
    // that name this one.
    if (!ClientNamesInterface(*it, name)) {
      ++it;
      continue;
    }
    auto current = ReadDhcpClient(paths_.proc, it->pid);
    if (current && ClientNamesInterface(*current, name)) return true;
    // erase returns the next element, so the loop must not step on as well.
    it = clients_.erase(it);
  }
  return false;
}

}  // namespace quillex::platform::linuxnet
