/*
 * Turns the message catalogue into one Markdown text: an introduction, a linked list of the areas,
 * then a section per area with its entries. The entries keep their catalogue order within an area,
 * and the helpers build the headings, kind lines and link targets. The text is only returned;
 * storing it is left to the caller.
 */
#include "core/ErrorsDoc.h"

#include <array>

#include "core/Explanations.h"

namespace quillex {

namespace {

// The caption alone decides the kind. A question is known by a caption that starts with "Warning",
// so a new question needs such a caption to be described as one.
std::string KindText(const Explanation& entry) {
  if (entry.caption.empty()) return "Log line";
  if (entry.caption == "Information") return "Information box";
  if (entry.caption.starts_with("Warning")) return "Yes/No question, caption \"" + entry.caption + "\"";
  return "Box, caption \"" + entry.caption + "\"";
}

// GitHub's anchor for a heading: lower case, blanks to hyphens, other punctuation dropped.
std::string Anchor(std::string_view title) {
  // "Kernel tools (every command)" becomes "kernel-tools-every-command". The list's links reach
  // their sections only while this agrees with the heading, so both are made from AreaTitle.
  std::string anchor;
  for (char c : title) {
    if (c >= 'A' && c <= 'Z') anchor += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') anchor += c;
    else if (c == ' ') anchor += '-';
  }
  return anchor;
}

std::string Heading(const std::string& message) {
  // The first line, as code so that placeholders such as <path> show as written.
  std::string first = message.substr(0, message.find('\n'));
  // The 1 stands for the line break: a message that merely ends in one gets no ellipsis, while one
  // with text on a second line does.
  return "### `" + first + "`" + (first.size() + 1 < message.size() ? " …" : "") + "\n";
}

}  // namespace

std::string ErrorsDocument() {
  // Sets the order of the sections. An area left out here would drop its entries from the document
  // without any error.
  constexpr std::array Areas{MessageArea::Interfaces, MessageArea::Fields,   MessageArea::Tools,
                             MessageArea::Download,   MessageArea::Version,  MessageArea::MacQuery,
                             MessageArea::Diagnose};
  std::string doc =
      "# Messages and what to do about them\n"
      "\n"
      "Every error box, warning and \"Err: \" log line the utility can show, with its likely causes and what\n"
      "to do next. In the window, an error or warning box shows the same explanation under\n"
      "**Show Details…**. Success boxes have none.\n"
      "\n"
      "This file is generated from the utility's message catalogue (`src/core/Explanations.cpp`) by the\n"
      "build's `quillex-errors-doc`: edit the catalogue, not this file, then run\n"
      "`cmake --build build/ci --target errors-doc` (any build folder will do) to rewrite it. A test fails\n"
      "while the two differ.\n"
      "\n"
      "Parts of a message written in angle brackets vary: `<path>` is a full path or a tool's name,\n"
      "`<MAC>` a target's MAC address, `<configuration>` the target's hardware configuration, and so on.\n"
      "Log lines appear in the tab's log pane (Upgrade log or Diagnostic log); boxes are modal.\n"
      "\n";
  for (MessageArea area : Areas) {
    doc += "- [" + std::string(AreaTitle(area)) + "](#" + Anchor(AreaTitle(area)) + ")\n";
  }
  for (MessageArea area : Areas) {
    doc += "\n## " + std::string(AreaTitle(area)) + "\n";
    for (const Explanation& entry : AllExplanations()) {
      if (entry.area != area) continue;
      doc += "\n" + Heading(entry.message) + "\n";
      std::string shown = entry.message;
      while (!shown.empty() && shown.back() == '\n') shown.pop_back();
      if (shown.find('\n') != std::string::npos) doc += "```text\n" + shown + "\n```\n\n";
      doc += KindText(entry) + ". Shown by: " + entry.shownBy + ".\n\n";
      doc += entry.causes.size() == 1 ? "Likely cause:\n\n" : "Likely causes:\n\n";
      for (const std::string& cause : entry.causes) doc += "- " + cause + "\n";
      doc += "\n**What to do:** " + entry.remedy + "\n";
      // CommandLineRemedy hands back the entry's own remedy when there are no separate words, so
      // equal texts mean there is nothing more to print.
      if (const std::string_view console = CommandLineRemedy(entry); console != entry.remedy) {
        doc += "\n**On the command line:** " + std::string(console) + "\n";
      }
      if (DecidedByStep(entry)) {
        doc += "\nIn the window, its details begin with the step that decided it (a tool you stopped, else the "
               "command's first `Err:` line, else a tool's negative exit code) and that step's advice; on the "
               "command line, its hint is that step's.\n";
      }
    }
  }
  return doc;
}

}  // namespace quillex
