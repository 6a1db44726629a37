/*
 * Creates and clears away temporary folders for the tests, and writes and reads the files in them.
 * TempDir makes its folder in the constructor and removes it in the destructor. WriteScript builds
 * on WriteFile and ReadText on ReadFile, both of which use binary streams, so line ends stay as
 * given.
 */
#include "support/TestSupport.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace quillex::test {

TempDir::TempDir() {
  std::random_device device;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("quillex-test-" + std::to_string(device()));
    // False means the name is already taken, so another number is tried; other errors throw from
    // here.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Gives the owner all rights back on the top folder, in case a test took them away, since
  // removal needs them. The error codes keep failures here from throwing out of the destructor.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteScript(const std::filesystem::path& path, const std::string& body) {
  WriteFile(path, body);
  std::filesystem::permissions(path,
                               std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                   std::filesystem::perms::group_exec,
                               std::filesystem::perm_options::replace);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string ReadText(const std::filesystem::path& path) {
  std::string text = ReadFile(path);
  // Drops each CR, also one with no LF after it.
  std::erase(text, '\r');
  return text;
}

}  // namespace quillex::test
