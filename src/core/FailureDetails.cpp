#include "core/FailureDetails.h"

#include "core/Explanations.h"

namespace quillex {

namespace {

// The deciding line of a box that is decided by a step; empty otherwise. A question
// answered No decides by itself: the box's own advice speaks of it.
std::string StepLine(const Explanation& box, const CommandTrail* trail) {
  if (!DecidedByStep(box) || trail == nullptr || trail->Refused()) return {};
  return DecidingLine(*trail);
}

std::string StoppedDetails(const ToolEnd& end) {
  return "What to do:\nRun the command again when the target is ready. After a stopped program_flash.bat, run "
         "Download again at once: the target may be left without working firmware.\n\nLikely cause:\n- You "
         "pressed Stop Tool and answered Yes while " +
         end.tool + " ran.";
}

std::string ExitDetails(const ToolEnd& end) {
  return "What to do:\nOpen Show Tool Output from the log pane's menu to read what " + end.tool +
         " wrote, fix what it reports, then run the command again.\n\nLikely cause:\n- " + end.tool +
         " reported a failure with a negative exit code.";
}

constexpr std::string_view HardwareBox = "HW doesn't match, upgrade failed.";

bool UnreadableTarget(std::string_view text, std::string_view reason) {
  return text == HardwareBox && !reason.empty();
}

}  // namespace

std::string FailureDetailsText(std::string_view text, std::string_view caption, const CommandTrail* trail) {
  const Explanation* box = ExplainMessage(text, caption);
  if (box == nullptr) return {};
  const std::string line = StepLine(*box, trail);
  if (line.empty()) return DetailsText(*box);

  std::string details = line + "\n\n";
  // A stop is tested first, so it outranks an "Err: " line recorded in the same trail.
  if (trail->Stopped()) {
    details += StoppedDetails(*trail->Stopped());
  } else if (const Explanation* own = ExplainMessage(line, LogLine); own != nullptr && trail->FirstError()) {
    details += DetailsText(*own);
  } else if (trail->FailedTool() && !trail->FirstError()) {
    details += ExitDetails(*trail->FailedTool());
  }
  while (details.ends_with('\n')) details.pop_back();
  // The trimming above leaves exactly one blank line here, even when no branch added advice, as
  // for an "Err: " line without a catalogue entry.
  return details + "\n\nAbout \"" + std::string(text) + "\" in general:\n" + DetailsText(*box);
}

std::string CommandLineHint(std::string_view text, std::string_view caption, const CommandTrail* trail) {
  const Explanation* box = ExplainMessage(text, caption);
  if (box == nullptr) return {};
  const std::string line = StepLine(*box, trail);
  // A stopped tool or a bare negative exit code has no hint of its own here, so the box's remedy
  // is returned.
  if (!line.empty() && trail->FirstError() && !trail->Stopped()) {
    if (const Explanation* own = ExplainMessage(line, LogLine)) {
      return "decided by \"" + line + "\": " + std::string(CommandLineRemedy(*own));
    }
  }
  return std::string(CommandLineRemedy(*box));
}

std::string DetailsWithReason(std::string_view text, std::string_view caption, std::string_view reason,
                              const CommandTrail* trail) {
  if (reason.empty()) return FailureDetailsText(text, caption, trail);
  std::string details = "This time: " + std::string(reason) + "\n\n";
  if (UnreadableTarget(text, reason)) {
    return details +
           "What to do:\nNo question was asked: the target's configuration could not be read. Check that the "
           "target is powered and wired to the interface, run Get Version on it to see whether it answers, fix "
           "what it reports, and run the Download again.";
  }
  const std::string general = FailureDetailsText(text, caption, trail);
  if (general.empty()) details.resize(details.size() - 2);
  return details + general;
}

std::string CommandLineHintWithReason(std::string_view text, std::string_view caption, std::string_view reason,
                                      const CommandTrail* trail) {
  if (!UnreadableTarget(text, reason)) return CommandLineHint(text, caption, trail);
  return "decided by \"" + std::string(reason) +
         "\": run 'quillex-cli version' with the same --mac to see whether the target answers, fix what it "
         "reports, and run the download again.";
}

}  // namespace quillex
