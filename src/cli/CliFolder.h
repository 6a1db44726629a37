// quillex-cli's side of choosing the folder it works in: the same choice as the window's
// (workfolder/WorkFolder.h), with what the window shows in boxes said on standard error.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "workfolder/WorkFolder.h"

namespace quillex::cli {

// `folder` is --folder's value (empty when not given). Says on `err` what the window
// says in boxes (an error, a Kernel other users can change, a work folder made just now)
// and, in one line, when the targets are simulated. Empty when the command should not run.
std::optional<WorkFolderChoice> ChooseCliFolder(const std::string& folder, bool demo, std::ostream& err);

// The same, from places a test sets.
std::optional<WorkFolderChoice> ChooseCliFolder(const WorkRequest& request, const WorkPlaces& places,
                                                std::ostream& err);

}  // namespace quillex::cli
