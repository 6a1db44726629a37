/*
 * Cuts the adapter name out of a Windows capture name by text alone.
 */
#include <cctype>

#include "platform/adapter_table.h"

namespace quillex::platform {

std::optional<std::string> AdapterNameFromNpfName(std::string_view captureName) {
  constexpr std::string_view prefix = "\\Device\\NPF_";
  // A name shorter than the prefix just compares unequal; the prefix alone yields an empty name.
  if (captureName.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string_view rest = captureName.substr(prefix.size());
  std::size_t end = 0;
  while (end < rest.size() && std::isspace(static_cast<unsigned char>(rest[end])) == 0) ++end;
  return std::string(rest.substr(0, end));
}

}  // namespace quillex::platform
