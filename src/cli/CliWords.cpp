#include "cli/CliWords.h"

#include <cmath>
#include <string_view>

#include "cli/TerminalText.h"

namespace quillex::cli {

bool JsonRequested(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") return false;
    if (arg == "--json") return true;
  }
  return false;
}

void WriteUsageError(std::ostream& err, const std::string& message, bool json, int exitStatus) {
  if (json) {
    const nlohmann::json record{{"type", "usage"}, {"error", message}, {"exit", exitStatus}};
    // Indent -1 keeps the object on one line. The replace handler substitutes U+FFFD for invalid
    // UTF-8, where the default handler would throw out of the error report itself.
    err << JsonSafe(record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) << std::endl;
    return;
  }
  err << "quillex-cli: " << TerminalSafe(message) << "\nRun 'quillex-cli --help' for the commands and options." << std::endl;
}

nlohmann::json TextOrNull(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

double JsonSeconds(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }

}  // namespace quillex::cli
