// DHCP evidence from ifupdown: "iface <name> inet dhcp" stanzas in /etc/network/interfaces
// and the files its source and source-directory lines pull in.
#include <glob.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <system_error>

#include "platform/posix/linux_net.h"
#include "platform/posix/linux_text.h"

namespace quillex::platform::linuxnet {

namespace fs = std::filesystem;

namespace {

// The main file has depth 0 and each inclusion adds one, so files at depth 8 are still read and
// those at 9 are not.
constexpr int MaxSourceDepth = 8;

void ParseIfupdown(const fs::path& file, int depth, std::set<fs::path>& seen, std::set<std::string>& dhcp);

// A relative pattern starts from the folder of the file that contains the line, not from the
// working directory. A pattern without matches adds nothing.
void ParseSourced(const std::string& pattern, const fs::path& base, int depth, std::set<fs::path>& seen,
                  std::set<std::string>& dhcp) {
  const fs::path full = fs::path(pattern).is_absolute() ? fs::path(pattern) : base / pattern;
  glob_t matches{};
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
  // An error on opening or advancing ends the loop; the names gathered until then are still
  // parsed.
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    // Like run-parts: only names of letters, digits, '_' and '-'.
    const std::string file = it->path().filename().string();
    const bool plain = !file.empty() && std::all_of(file.begin(), file.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
    });
    if (plain) files.push_back(it->path());
  }
  // A directory lists its entries in no fixed order; sorting makes the reading order repeatable.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) ParseIfupdown(file, depth + 1, seen, dhcp);
}

void ParseIfupdown(const fs::path& file, int depth, std::set<fs::path>& seen, std::set<std::string>& dhcp) {
  // The set stops files that include each other. It compares paths as spelled, so a loop that
  // reaches one file under ever longer spellings is ended by the depth limit instead.
  if (depth > MaxSourceDepth || !seen.insert(file).second) return;
  const auto text = ReadSmallFile(file);
  if (!text) return;
  std::istringstream in(*text);
  std::string line;
  std::string logical;
  while (std::getline(in, line)) {
    // A backslash at the end joins the next line.
    if (!line.empty() && line.back() == '\\') {
      // The blank keeps words apart: "iface eth0\" followed by "inet dhcp" becomes one complete
      // stanza line.
      logical += line.substr(0, line.size() - 1) + " ";
      continue;
    }
    logical += line;
    const std::vector<std::string> words = Words(logical);
    logical.clear();
    // Tested after joining, so a comment ending in a backslash takes the next line with it.
    if (words.empty() || words[0][0] == '#') continue;
    // Only IPv4 counts: "iface eth0 inet dhcp" adds eth0, while "iface eth0 inet6 dhcp" does not.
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

}  // namespace quillex::platform::linuxnet
