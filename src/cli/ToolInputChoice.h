// Where the tools quillex-cli runs read their standard input from, and what a Download
// records as the version a target ran before it.
#pragma once

#include <optional>
#include <string>

#include "core/AppContext.h"
#include "core/ToolRun.h"

namespace quillex::cli {

// The command line's own input, so that a technician at a terminal answers a tool that
// asks ("Power-cycle the target, then press any key") right there; the null device with
// --no-input, and for a run given --yes whose input is not a terminal: --yes marks a run
// nobody watches, and a tool must neither wait for nobody nor eat a script's input. Input
// that is not a terminal is still handed over without --yes, for answers piped in.
ToolInput ChooseToolInput(bool noInput, bool answerYes, bool inputIsTerminal);

// With --read-version-first: a Get Version of the target before its Download, logged as
// the window's Get Version logs it. The version read, or nullopt.
std::optional<std::string> ReadVersionFirst(AppContext& ctx, const std::string& macText, LogPane* logPane);

// A version as the fleet summary shows it: "(not read)" where none was read.
std::string SummaryVersion(const std::string& version);

}  // namespace quillex::cli
