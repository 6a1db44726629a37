#include "cli/ConsoleUi.h"

#include <cstdio>
#include <thread>

#include "cli/TerminalText.h"
#include "core/Explanations.h"
#include "core/FailureDetails.h"

namespace quillex::cli {

namespace {

std::string IconWord(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Error: return "error";
    case BoxIcon::Warning: return "warning";
    case BoxIcon::Information: return "information";
    case BoxIcon::None: break;
  }
  return "none";
}

}  // namespace

ConsoleUi::ConsoleUi(std::ostream& out, std::ostream& err, bool json, bool answerYes)
    : out_(out), err_(err), json_(json), answerYes_(answerYes) {}

void ConsoleUi::ShowMessage(const std::string& text, const std::string& caption, BoxIcon icon) {
  if (icon == BoxIcon::Error) {
    errorShown_ = true;
    ReportError(caption, text);
    return;
  }
  if (json_) {
    Record({{"type", "box"}, {"caption", caption}, {"text", text}, {"icon", IconWord(icon)}});
  } else {
    err_ << TerminalSafe(caption) << ": " << TerminalSafe(text) << std::endl;
  }
}

void ConsoleUi::ShowMessageWithReason(const std::string& text, const std::string& caption, BoxIcon icon,
                                      const std::string& reason) {
  if (icon != BoxIcon::Error || reason.empty()) {
    ShowMessage(text, caption, icon);
    return;
  }
  errorShown_ = true;
  ReportError(caption, text, reason);
}

bool ConsoleUi::AskYesNo(const std::string& text, const std::string& caption) {
  if (json_) {
    Record({{"type", "question"}, {"caption", caption}, {"text", text}, {"answer", answerYes_ ? "yes" : "no"}});
  } else {
    err_ << TerminalSafe(caption) << ": " << TerminalSafe(text) << std::endl;
    err_ << (answerYes_ ? "Answered Yes (--yes was given)." : "Answered No (give --yes to answer Yes).")
         << std::endl;
  }
  return answerYes_;
}

std::optional<std::size_t> ConsoleUi::ChooseRemoteTarget(const std::vector<std::string>& candidates) {
  // Nobody can pick on a console; the caller lists them, and the one wanted is named
  // with --remote next time.
  offered_ = candidates;
  return std::nullopt;
}

void ConsoleUi::Wait(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

void ConsoleUi::ToolOutput(const std::string& bytes) {
  // Standard error is the technician's terminal, with --json too.
  const std::string shown = toolOutput_.Take(bytes);
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fflush(stderr);
}

void ConsoleUi::Append(const std::string& line) {
  trail_.NoteLine(line);
  // An "Err: " line gets the remedy from the message catalogue. Standard output keeps
  // exactly the log pane's lines; the hint goes to standard error right after it.
  const std::string_view hint = line.starts_with("Err: ") ? RemedyFor(line, LogLine) : std::string_view{};
  if (json_) {
    nlohmann::json record{{"type", "log"}, {"line", line}};
    if (!hint.empty()) record["hint"] = hint;
    Record(std::move(record));
  } else {
    out_ << TerminalSafe(line) << '\n' << std::flush;
    if (!hint.empty()) err_ << "  hint: " << TerminalSafe(hint) << std::endl;
  }
}

void ConsoleUi::SetJob(const std::string& command, const std::string& target) {
  command_ = command;
  target_ = target;
  errorShown_ = false;
  offered_.clear();
  trail_.Reset();
}

void ConsoleUi::ReportError(const std::string& caption, const std::string& text, const std::string& reason) {
  // A box that only says the command failed gets the advice of the step that decided it;
  // one with a reason, the advice that fits that reason.
  const std::string hint = CommandLineHintWithReason(text, caption, reason, &trail_);
  if (json_) {
    nlohmann::json record{{"type", "box"}, {"caption", caption}, {"text", text},
                          {"icon", caption == "Warning" ? "warning" : "error"}};
    if (!hint.empty()) record["hint"] = hint;
    if (!reason.empty()) record["reason"] = reason;
    Record(std::move(record));
  } else {
    err_ << TerminalSafe(caption) << ": " << TerminalSafe(text) << std::endl;
    if (!reason.empty()) err_ << "  reason: " << TerminalSafe(reason) << std::endl;
    if (!hint.empty()) err_ << "  hint: " << TerminalSafe(hint) << std::endl;
  }
}

void ConsoleUi::Note(const std::string& text) {
  if (json_) {
    Record({{"type", "note"}, {"text", text}});
  } else {
    err_ << "Note: " << TerminalSafe(text) << std::endl;
  }
}

void ConsoleUi::Line(const std::string& text) {
  if (!json_) out_ << TerminalSafe(text) << '\n' << std::flush;
}

void ConsoleUi::Record(nlohmann::json record) {
  if (!json_) return;
  record["command"] = command_;
  if (!target_.empty()) record["target"] = target_;
  if (demo_) record["demo"] = true;
  // Texts from tools and files may hold any bytes; a record must still be one valid line.
  out_ << JsonSafe(record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) << '\n' << std::flush;
}

}  // namespace quillex::cli
