// The message catalogue: every shown form of a message finds its own entry, and the
// entries are fit to show.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/BuildInfo.h"
#include "core/Explanations.h"
#include "core/FailureDetails.h"

namespace {

using quillex::ExplainMessage;
using quillex::LogLine;

// The caption under which the catch-all entry "<message>" answers: "std::bad_alloc." finds it with
// this caption, while an unknown text under "Error" finds nothing.
const std::string Title(quillex::ProgramTitle);

// One lookup: a message as it is shown, with its caption, and the entry it has to reach. `name`
// ends up in the test's name, so it must be unique and hold letters, digits or underscores only.
struct LookupCase {
  const char* name;
  std::string text;
  std::string caption;
  const char* entry;  // the entry's message, or nullptr for none
};

class ExplainMessageTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ExplainMessageTest, FindsItsEntry) {
  const LookupCase& c = GetParam();
  const quillex::Explanation* found = ExplainMessage(c.text, c.caption);
  if (c.entry == nullptr) {
    // The streamed part is evaluated only when the check fails, that is when `found` is not null,
    // so reading its message is sound here.
    EXPECT_EQ(found, nullptr) << found->message;
  } else {
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->message, c.entry);
    // RemedyFor has to go through the same lookup and give the command line's wording of the
    // advice, which may differ from the entry's own remedy.
    EXPECT_EQ(quillex::RemedyFor(c.text, c.caption), quillex::CommandLineRemedy(*found));
  }
}

// Entries are patterns whose placeholders stand for at least one character, so "Err: Can't find "
// alone finds nothing. An exact text wins over a pattern, and a narrower pattern over "<message>":
// '0xG1' gets the entry for bad numbers although both fit. Text and caption must agree in full. In
// the PE setting row the entry's own "< > ^" is plain text, not a placeholder. Messages of success
// have no entry, which is why two rows expect none.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, ExplainMessageTest,
    ::testing::Values(
        LookupCase{"ToolByFullPath", "Err: Can't find /opt/q/Kernel/program_flash.bat", "Error",
                   "Err: Can't find <path>"},
        LookupCase{"ToolByBareName", "Err: Can't find version.bat", "Error", "Err: Can't find <path>"},
        LookupCase{"WindowsPath", "Can't delete C:\\Q\\Kernel\\verinfo.txt: Access is denied.", "Error",
                   "Can't delete <path>: <reason>"},
        LookupCase{"ExactBeatsPattern", "Can't find B Target (Remote Target)", "Error",
                   "Can't find B Target (Remote Target)"},
        LookupCase{"ParameterFile", "Can't find /opt/q/Tool/prm_Quillex5.inf", "Error", "Can't find <path>"},
        LookupCase{"TwoLines", "Can't find C:\\Q\\Tool\\prm_Quillex5.dat\nTry to create it.", "Information",
                   "Can't find <path>\nTry to create it."},
        LookupCase{"MacInLog", "Err: Can't connect to target 02-A7-3C-00-00-01", "",
                   "Err: Can't connect to target <MAC>"},
        LookupCase{"MacInBox", "Err: Can't connect to 02-A7-3C-00-00-01", "Error", "Err: Can't connect to <MAC>"},
        LookupCase{"CaptionMustAgree", "Invalid MAC Address", "", nullptr},
        LookupCase{"WholeTextOnly", "Invalid MAC Address!", "Error", nullptr},
        LookupCase{"PlaceholderTakesSomething", "Err: Can't find ", "Error", nullptr},
        LookupCase{"HardwareQuestion",
                   "Download the new firmware with hardware configuration = Phone_4-20_1.0 into the target which "
                   "hardware configuration =Phone_4-10_1.0 ?",
                   "Warning: hardware configuration doesn't match",
                   "Download the new firmware with hardware configuration = Phone_4-20_1.0 into the target which "
                   "hardware configuration =<configuration> ?"},
        LookupCase{"PeSettingWithAngles",
                   "The PE setting \"a<b\" can't be passed to per_test.bat.\nThe PE setting must be one word made "
                   "of letters, digits, '.', '-' and '_' only, for example 255. Blanks and characters such as & | "
                   "< > ^ % \" are not allowed.",
                   "Error",
                   "The PE setting \"<setting>\" can't be passed to per_test.bat.\nThe PE setting must be one word "
                   "made of letters, digits, '.', '-' and '_' only, for example 255. Blanks and characters such as "
                   "& | < > ^ % \" are not allowed."},
        LookupCase{"BadField", "'0xG1' is not a valid integer value.", Title,
                   "'0x<text>' is not a valid integer value."},
        LookupCase{"AnyOtherException", "std::bad_alloc.", Title, "<message>"},
        LookupCase{"UpgradeSuccess", "Upgrade complete. Current Version is TQ5481 1.7.5 Jan  9 2007 11:58:56",
                   "Success", nullptr},
        LookupCase{"VersionSuccess", "Current Version is 1.2d or earlier", "Success", nullptr}),
    [](const ::testing::TestParamInfo<LookupCase>& row) { return std::string(row.param.name); });

// Each flash exit code has its own entry, and so does a code without a line of its own
// (only "Err: upgrade fail." is logged then).
TEST(Explanations, EveryFlashExitCodeHasItsOwnEntry) {
  const char* lines[] = {"Err: can't run program_flash.bat",
                         "Err: invalid input of program_flash.bat.",
                         "Err: failed to process parameters of mkprm.exe",
                         "Err: prm.inf not found.",
                         "Err: image generation failed.",
                         "Err: flash programming failed.",
                         "Err: upgrade fail."};
  // Holds addresses, so two lines answered by one shared entry would count once and leave fewer
  // than the seven expected.
  std::set<const quillex::Explanation*> entries;
  for (const char* line : lines) {
    const auto* entry = ExplainMessage(line, LogLine);
    ASSERT_NE(entry, nullptr) << line;
    // The entry's message is the line itself, which rules out a match through a broader pattern.
    EXPECT_EQ(entry->message, line);
    entries.insert(entry);
  }
  EXPECT_EQ(entries.size(), std::size(lines));
}

TEST(Explanations, EntriesAreFitToShow) {
  // The key is message and caption together: one text may have an entry under each of several
  // captions, but not two under the same one.
  std::set<std::pair<std::string, std::string>> keys;
  // Taken by reference, since the last check compares addresses: a copy of the entry would never
  // equal what ExplainMessage returns.
  for (const quillex::Explanation& entry : quillex::AllExplanations()) {
    SCOPED_TRACE(entry.message);
    EXPECT_FALSE(entry.causes.empty());
    for (const std::string& cause : entry.causes) EXPECT_FALSE(cause.empty());
    EXPECT_FALSE(entry.remedy.empty());
    // A console shows the remedy as one hint line.
    EXPECT_EQ(entry.remedy.find('\n'), std::string::npos);
    EXPECT_FALSE(entry.shownBy.empty());
    // The lookup gives nothing for messages of success, and an entry with this caption would
    // attach causes and a remedy to one.
    EXPECT_NE(entry.caption, "Success");
    // insert reports false in `second` when the pair is already there, so the check fails at the
    // second of two equal entries and the trace names it.
    EXPECT_TRUE(keys.insert({entry.message, entry.caption}).second) << "two entries for one message";
    // An entry finds itself when its placeholders are filled in.
    EXPECT_EQ(ExplainMessage(entry.message, entry.caption), &entry);
  }
}

TEST(Explanations, DetailsGiveTheRemedyThenEveryCause) {
  const auto* entry = ExplainMessage("Err: Diagnose fail.", "Error");
  ASSERT_NE(entry, nullptr);
  // Needed before the causes are indexed; a cause added to or taken from this entry has to be
  // followed here and in the expected text.
  ASSERT_EQ(entry->causes.size(), 3u);
  EXPECT_EQ(quillex::DetailsText(*entry), "What to do:\n" + entry->remedy + "\n\nLikely causes:\n- " +
                                              entry->causes[0] + "\n- " + entry->causes[1] + "\n- " +
                                              entry->causes[2]);
  // An unknown message gives an empty remedy, not an error, so callers can ask about any text.
  EXPECT_TRUE(quillex::RemedyFor("no such message", "Error").empty());
}

}  // namespace

namespace {

// A console has no buttons, fields, tabs or panels: its hints name commands and options.
TEST(Explanations, CommandLineHintsSpeakNoWindowWords) {
  // Matched anywhere in the hint and without regard to capitals. The blank in " tab" keeps words
  // such as "stable" from counting, but a hint with "table" as a word of its own would still fail.
  const char* const windowWords[] = {"press",  "click",      "field",  " tab",         "panel",
                                     "button", "Get Version", "Shift+", "the window",  "log pane",
                                     "Upgrade log", "Diagnostic log", "dialog", "Show Details"};
  for (const quillex::Explanation& entry : quillex::AllExplanations()) {
    const std::string hint(quillex::CommandLineRemedy(entry));
    std::string lowered;
    // The cast matters: tolower is undefined for negative values, which a plain char can have for
    // bytes outside ASCII. The words above are all ASCII and do without it.
    for (char c : hint) lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : windowWords) {
      std::string loweredWord;
      for (const char* c = word; *c != '\0'; ++c) loweredWord += static_cast<char>(std::tolower(*c));
      EXPECT_EQ(lowered.find(loweredWord), std::string::npos) << entry.message << ": \"" << word << "\" in " << hint;
    }
    EXPECT_EQ(hint.find('\n'), std::string::npos) << entry.message;
    // Looking the message up by its text and caption has to lead to the same hint as the entry
    // itself, so a message caught by some other entry shows up here too.
    EXPECT_EQ(quillex::RemedyFor(entry.message, entry.caption), hint);
  }
  // The window keeps its own words.
  EXPECT_NE(ExplainMessage("Invalid MAC Address", "Error")->remedy.find("press query"), std::string::npos);
}

// Builds the trail of a failed upgrade in the order a run would leave it. The general "Err:
// upgrade fail." follows the given line, so a test passes only if the cause is picked out rather
// than the last line taken. Without `line` no error line is noted at all, and the tool's end is
// what remains to decide.
quillex::CommandTrail TrailWith(const std::optional<std::string>& line, const std::optional<quillex::ToolEnd>& end) {
  quillex::CommandTrail trail;
  trail.NoteLine("Start to upgrade 02-A7-3C-00-00-00");
  if (line) trail.NoteLine(*line);
  if (line) trail.NoteLine("Err: upgrade fail.");
  if (end) trail.NoteToolEnd(*end);
  return trail;
}

// The details of a box that only says the command failed begin with the step that
// decided it, then that step's advice, then the box's own.
TEST(FailureDetails, BeginWithTheDecidingStep) {
  using namespace std::chrono_literals;
  // The fields are the tool, its exit code, how long it ran and whether the user stopped it.
  const quillex::ToolEnd flash{"program_flash.bat", -1, 0ms, false};
  // The rows show which note decides. In "-1" both a line and the tool's end are noted, and the
  // line wins. In "-7" there is no line, so the exit code is named. In "stopped" the user's stop
  // wins over the same line as in "-1", and 12,500 ms is given in whole seconds, cut to 12.
  const struct {
    const char* name;
    quillex::CommandTrail trail;
    std::string first;
  } cases[] = {
      {"-1", TrailWith("Err: can't run program_flash.bat", flash), "Err: can't run program_flash.bat"},
      {"-101", TrailWith("Err: invalid input of program_flash.bat.", std::nullopt),
       "Err: invalid input of program_flash.bat."},
      {"-102", TrailWith("Err: failed to process parameters of mkprm.exe", std::nullopt),
       "Err: failed to process parameters of mkprm.exe"},
      {"-103", TrailWith("Err: prm.inf not found.", std::nullopt), "Err: prm.inf not found."},
      {"-104", TrailWith("Err: image generation failed.", std::nullopt), "Err: image generation failed."},
      {"-105", TrailWith("Err: flash programming failed.", std::nullopt), "Err: flash programming failed."},
      {"-7", TrailWith(std::nullopt, quillex::ToolEnd{"program_flash.bat", -7, 0ms, false}),
       "program_flash.bat ended with exit code -7"},
      {"stopped", TrailWith("Err: can't run program_flash.bat", quillex::ToolEnd{"program_flash.bat", -1, 12500ms, true}),
       "program_flash.bat stopped by you after 12 s"},
  };
  const auto* box = ExplainMessage("Upgrade Fail", "Fail");
  ASSERT_NE(box, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string details = quillex::FailureDetailsText("Upgrade Fail", "Fail", &c.trail);
    EXPECT_TRUE(details.starts_with(c.first + "\n\nWhat to do:\n")) << details;
    // A first line made from the tool's end may have no entry in the catalogue; where there is
    // one, its remedy must be part of the details.
    if (const auto* own = ExplainMessage(c.first, LogLine)) {
      EXPECT_NE(details.find(own->remedy), std::string::npos) << details;
    }
    // The box's own details close the text unchanged, so the advice for the deciding step is added
    // to them and does not replace them.
    EXPECT_TRUE(details.ends_with(quillex::DetailsText(*box))) << details;
  }

  // A box that names its own fault, or a command without a deciding step, keeps its
  // details as they were.
  const auto trail = TrailWith("Err: flash programming failed.", std::nullopt);
  // The trail does hold a deciding line, yet it is left out: this box already says what is wrong,
  // and the flash error has nothing to do with it.
  EXPECT_EQ(quillex::FailureDetailsText("Invalid MAC Address", "Error", &trail),
            quillex::DetailsText(*ExplainMessage("Invalid MAC Address", "Error")));
  const quillex::CommandTrail empty;
  EXPECT_EQ(quillex::FailureDetailsText("Upgrade Fail", "Fail", &empty), quillex::DetailsText(*box));
}

// A target that did not answer is not given the advice for a refused question, and a
// refused question is not given a step's.
TEST(FailureDetails, TheHardwareBoxHintFollowsWhatDecidedIt) {
  const std::string text = "HW doesn't match, upgrade failed.";
  const auto* box = ExplainMessage(text, "Error");
  // The trail also ends with the general failure line, but the hint must quote the devinf line and
  // give that line's advice.
  const auto silent = TrailWith("Err: Can't get target's devinf.", std::nullopt);
  EXPECT_EQ(quillex::CommandLineHint(text, "Error", &silent),
            "decided by \"Err: Can't get target's devinf.\": " +
                std::string(quillex::CommandLineRemedy(*ExplainMessage("Err: Can't get target's devinf.", LogLine))));
  quillex::CommandTrail refused;
  // A refusal is noted on its own, without an error line. With no step to blame, both the hint and
  // the details fall back to what the box says by itself.
  refused.NoteRefusal();
  EXPECT_EQ(quillex::CommandLineHint(text, "Error", &refused), quillex::CommandLineRemedy(*box));
  EXPECT_EQ(quillex::FailureDetailsText(text, "Error", &refused), quillex::DetailsText(*box));
}

// A box given this time's reason leads with it and gives advice that fits it: a target
// whose configuration could not be read is never told about an answer nobody gave, and a
// file that could not be opened is never told to check whether the target answers.
TEST(FailureDetails, AReasonLeadsAndTheAdviceFitsIt) {
  struct Case {
    std::string text, reason;
    // Whether the hint should tell the reader to check that the target answers: true for the
    // configuration that could not be read, false for the faults that lie elsewhere.
    bool speaksOfTheTarget;
  };
  const Case cases[] = {
      {"HW doesn't match, upgrade failed.", "get_devinf.bat ended with 1 but left no get_devinf.tmp.", true},
      {"Can't open /w/Tool/prm_Quillex5.inf", "/w/Tool/prm_Quillex5.inf: not a regular file: a folder", false},
      {"Can't find B Target (Remote Target)", "the station list was cut after 64 KiB", false},
  };
  // Left empty, so no earlier step can supply advice: what the details and hints say comes from
  // the box and the reason.
  const quillex::CommandTrail trail;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string details = quillex::DetailsWithReason(c.text, "Error", c.reason, &trail);
    EXPECT_TRUE(details.starts_with("This time: " + c.reason + "\n\n")) << details;
    EXPECT_EQ(details.find("answered No"), std::string::npos) << details;
    const std::string hint = quillex::CommandLineHintWithReason(c.text, "Error", c.reason, &trail);
    // Compares two truth values, so the phrase must be there in the first row and must be missing
    // in the other two.
    EXPECT_EQ(hint.find("whether the target answers") != std::string::npos, c.speaksOfTheTarget) << hint;
    EXPECT_EQ(hint.find("answered No"), std::string::npos) << hint;
    if (!c.speaksOfTheTarget) {
      // The box's own explanation follows the reason, whole.
      EXPECT_NE(details.find(quillex::FailureDetailsText(c.text, "Error", &trail)), std::string::npos) << details;
      // The reason appears in the details but adds nothing to the hint, which stays the same as
      // without one.
      EXPECT_EQ(hint, quillex::CommandLineHint(c.text, "Error", &trail));
    }
  }
  // An empty reason counts as none: the details start as usual, with no "This time:" line in
  // front.
  EXPECT_EQ(quillex::DetailsWithReason("HW doesn't match, upgrade failed.", "Error", "", &trail),
            quillex::FailureDetailsText("HW doesn't match, upgrade failed.", "Error", &trail));
}

}  // namespace
