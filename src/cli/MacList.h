// The target addresses the command line is given: one MAC as an argument, or a file of
// them for a fleet.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/Mac.h"

namespace quillex::cli {

// "02-A7-3C-00-00-01" or "02:a7:3c:00:00:01": six two-digit hex bytes, either case,
// joined all by hyphens or all by colons; blanks around it are ignored.
std::optional<Mac> ParseMacText(std::string_view text);

struct MacListProblem {
  int lineNumber = 0;  // from 1
  std::string line;
  int listedOn = 0;  // for a MAC the file lists again: the line that listed it first
};

// A MAC file: one MAC per line; blank lines and everything from a '#' on are skipped.
// The addresses in file order, or the first line that is not one or that lists a MAC
// again (a target is upgraded by one worker, once a run).
std::variant<std::vector<Mac>, MacListProblem> ParseMacList(std::string_view text);

}  // namespace quillex::cli
