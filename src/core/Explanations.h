// What each failure the utility reports means and what the technician can do about it:
// one catalogue shared by the window (a box's details), the console front end (a hint
// line) and docs/errors.md (generated from it, never edited by hand).
//
// An entry is keyed by the message as shown and by where it is shown: a box caption, or
// LogLine for an "Err: " line of a log pane. Parts of a message that vary (a path, a MAC,
// a number) are written as placeholders such as <path> in the entry; each stands for one
// or more characters of any kind. When several entries fit, the one with the most fixed
// text wins, so "Can't find B Target (Remote Target)" is not mistaken for
// "Can't find <path>".
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillex {

// The "caption" of a log line.
inline constexpr std::string_view LogLine = "";

// Where a message comes from, for grouping in the document.
enum class MessageArea { Interfaces, Fields, Tools, Download, Version, MacQuery, Diagnose };

struct Explanation {
  std::string message;  // as shown, with placeholders such as <path>
  std::string caption;  // the box caption, or LogLine
  MessageArea area = MessageArea::Tools;
  std::string shownBy;                // the commands or moments that show it
  std::vector<std::string> causes;    // most likely first
  std::string remedy;                 // one line: what to do next
};

// Every entry, in the order the document lists them.
std::span<const Explanation> AllExplanations();

// The entry for `text` shown with `caption` (LogLine for a log line), or nullptr.
// Successes have none.
const Explanation* ExplainMessage(std::string_view text, std::string_view caption);

// The one-line remedy for `text`, or an empty view when there is no entry, in the command
// line's words (CommandLineRemedy). For a console: one "hint:" line under the message.
std::string_view RemedyFor(std::string_view text, std::string_view caption);

// The remedy a console prints: in the command line's own words (its commands and
// options, never the window's buttons and fields) where they differ from `remedy`.
std::string_view CommandLineRemedy(const Explanation& explanation);

// True for a message that only says the command failed: the step that decided it (a
// stopped tool, the first "Err: " line) says why, and its advice comes first.
bool DecidedByStep(const Explanation& explanation);

// Remedy and causes as plain text, as a message box's details show them.
std::string DetailsText(const Explanation& explanation);

// True when `text` fits the entry message `pattern` (placeholders included).
bool MatchesMessagePattern(std::string_view pattern, std::string_view text);

// Heading of an area in the document.
std::string_view AreaTitle(MessageArea area);

}  // namespace quillex
