// Pieces every Kernel tool uses: checking its argument words against the pattern of its
// call, the time a step takes at the current speed, and writing its result file.
// Internal to the tools; the rest of the program calls RunTool in tools.h.
#pragma once

#include "network.h"
#include "tools.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillex::sim {

// `pattern` names the words a tool takes, e.g. "-i IP -m MAC -a ADDRESS": upper-case
// names are kinds of word (IP, MAC, ADDRESS, PE, SIZE, COUNT, CONFIG, FILE), anything
// else must stand there literally. Returns an empty text when the words fit, else a
// message that says which word is wrong and shows the expected form.
std::string CheckWords(std::string_view tool, std::string_view pattern, const std::vector<std::string>& words);

// Sleeps `seconds` of simulated time, made shorter or longer by `speed`.
void Pause(double seconds, double speed);

// The speed the run uses: the override, else the network file's.
double SpeedOf(const ToolRun& run, const Network& network);

// Writes `text` as the whole file `name` in the Kernel folder. False (after a message
// on run.err) when that fails.
bool WriteResultFile(const ToolRun& run, std::string_view name, const std::string& text);

int ProgramFlash(const std::vector<std::string>& words, const ToolRun& run);

}  // namespace quillex::sim
