// How the command line says what it says beyond the commands' own lines: a usage mistake
// (plain, or one JSON object on standard error with --json) and a Diagnose's results.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

namespace quillex::cli {

// True when the arguments hold --json before any "--" that ends the options; read before
// the parse, so that a mistake the parse finds is reported in the form asked for.
bool JsonRequested(int argc, const char* const* argv);

// A usage mistake: "quillex-cli: <message>" and the way to the help, or with `json` the
// object {"type":"usage","error":<message>,"exit":2}, on `err`.
void WriteUsageError(std::ostream& err, const std::string& message, bool json, int exitStatus);

// A result text as JSON: the text, or null when the command gave none.
nlohmann::json TextOrNull(const std::optional<std::string>& text);

// Seconds for JSON, in every command: to the millisecond, which is as close as the
// clock reads a tool run.
double JsonSeconds(double seconds);

}  // namespace quillex::cli
