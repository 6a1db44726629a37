// Every message the code can show has an explanation, and every explanation belongs to a
// message the code can show. The messages are read from the sources: the text and caption
// given to ShowError, ShowMessage, AskYesNo, QMessageBox and the exception display, the
// "Err: " lines given to Log, and every whole "Err: " literal. Parts that are not literal
// text (a path, a MAC) are stood in for by a sample word, which an entry's placeholder
// must take. A call whose text the scan cannot see must be named in OpaqueSites below,
// with the check that covers it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/BuildInfo.h"
#include "core/Explanations.h"
#include "core/MacFields.h"
#include "diag/Diagnose.h"

namespace {

namespace fs = std::filesystem;
using quillex::ExplainMessage;
using quillex::Explanation;

constexpr const char* Sample = "Xq7";  // stands for a part of a message that varies

struct Token {
  enum Kind { Literal, Ident, Punct } kind;
  std::string text;
};

// Enough of C++ to find calls and their arguments: comments and preprocessor lines are
// dropped, string literals decoded (adjacent ones joined), character literals kept whole.
std::vector<Token> Tokenize(const std::string& src) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  bool lineStart = true;
  const auto isIdent = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
  while (i < src.size()) {
    const char c = src[i];
    if (c == '\n') {
      lineStart = true;
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      ++i;
      continue;
    }
    if (lineStart && c == '#') {  // a preprocessor line, continuations included
      while (i < src.size() && !(src[i] == '\n' && src[i - 1] != '\\')) ++i;
      continue;
    }
    lineStart = false;
    if (src.compare(i, 2, "//") == 0) {
      while (i < src.size() && src[i] != '\n') ++i;
      continue;
    }
    if (src.compare(i, 2, "/*") == 0) {
      const std::size_t end = src.find("*/", i + 2);
      i = end == std::string::npos ? src.size() : end + 2;
      continue;
    }
    if (c == 'R' && i + 1 < src.size() && src[i + 1] == '"') {  // raw string
      const std::size_t open = src.find('(', i);
      const std::string close = ")" + src.substr(i + 2, open - i - 2) + "\"";
      const std::size_t end = src.find(close, open);
      std::string text = src.substr(open + 1, end - open - 1);
      i = end + close.size();
      if (!tokens.empty() && tokens.back().kind == Token::Literal) tokens.back().text += text;
      else tokens.push_back({Token::Literal, text});
      continue;
    }
    if (c == '"' || c == '\'') {
      std::string text;
      ++i;
      while (i < src.size() && src[i] != c) {
        if (src[i] == '\\' && i + 1 < src.size()) {
          const char e = src[++i];
          text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == '0' ? '\0' : e;
        } else {
          text += src[i];
        }
        ++i;
      }
      ++i;
      if (c == '\'') tokens.push_back({Token::Punct, "'" + text + "'"});
      else if (!tokens.empty() && tokens.back().kind == Token::Literal) tokens.back().text += text;
      else tokens.push_back({Token::Literal, text});
      continue;
    }
    if (isIdent(c)) {
      std::size_t end = i;
      while (end < src.size() && (isIdent(src[end]) || (std::isdigit(static_cast<unsigned char>(c)) != 0 &&
                                                        (src[end] == '.' || src[end] == '\'')))) {
        ++end;
      }
      tokens.push_back({Token::Ident, src.substr(i, end - i)});
      i = end;
      continue;
    }
    if (src.compare(i, 2, "::") == 0 || src.compare(i, 2, "->") == 0) {
      tokens.push_back({Token::Punct, src.substr(i, 2)});
      i += 2;
      continue;
    }
    tokens.push_back({Token::Punct, std::string(1, c)});
    ++i;
  }
  return tokens;
}

using Span = std::vector<Token>;

bool IsOpen(const Token& t) { return t.kind == Token::Punct && (t.text == "(" || t.text == "[" || t.text == "{"); }
bool IsClose(const Token& t) { return t.kind == Token::Punct && (t.text == ")" || t.text == "]" || t.text == "}"); }
bool IsPunct(const Token& t, std::string_view p) { return t.kind == Token::Punct && t.text == p; }

// The arguments of the call whose "(" is at `open`, split at top-level commas.
std::vector<Span> Arguments(const std::vector<Token>& tokens, std::size_t open) {
  std::vector<Span> args(1);
  int depth = 0;
  for (std::size_t i = open + 1; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (IsClose(t) && depth == 0) break;
    if (IsOpen(t)) ++depth;
    if (IsClose(t)) --depth;
    if (depth == 0 && IsPunct(t, ",")) {
      args.emplace_back();
      continue;
    }
    args.back().push_back(t);
  }
  if (args.size() == 1 && args[0].empty()) args.clear();
  return args;
}

std::string Joined(const Span& span) {
  std::string text;
  for (const Token& t : span) {
    if (!text.empty()) text += ' ';
    text += t.kind == Token::Literal ? "\"" + t.text + "\"" : t.text;
  }
  return text;
}

// A message as the scan sees it: literal text with Sample where a part varies.
struct Template {
  std::string sample;
  bool anyLiteral = false;
  bool anyVarying = false;
};

using Constants = std::map<std::string, std::string>;

void Resolve(const Span& operand, const Constants& constants, Template& out);

void ResolveSum(const Span& expr, const Constants& constants, Template& out) {
  Span operand;
  int depth = 0;
  for (const Token& t : expr) {
    if (IsOpen(t)) ++depth;
    if (IsClose(t)) --depth;
    if (depth == 0 && IsPunct(t, "+")) {
      Resolve(operand, constants, out);
      operand.clear();
    } else {
      operand.push_back(t);
    }
  }
  Resolve(operand, constants, out);
}

void Resolve(const Span& operand, const Constants& constants, Template& out) {
  static const std::set<std::string> Wrappers{"QStringLiteral", "fromUtf8", "fromStdString", "fromLatin1",
                                              "string",         "string_view", "QString",    "QLatin1String"};
  const auto varying = [&] {
    out.sample += Sample;
    out.anyVarying = true;
  };
  if (operand.size() == 1 && operand[0].kind == Token::Literal) {
    out.sample += operand[0].text;
    out.anyLiteral = true;
    return;
  }
  // A named constant, perhaps as .data() or .c_str().
  if (!operand.empty() && operand[0].kind == Token::Ident &&
      (operand.size() == 1 || (operand.size() == 5 && IsPunct(operand[1], ".") && IsPunct(operand[3], "(")))) {
    const auto found = constants.find(operand[0].text);
    if (found == constants.end()) return varying();
    out.sample += found->second;
    out.anyLiteral = true;
    return;
  }
  // A wrapper around one text, such as QStringLiteral("...") or std::string(Name).
  std::size_t name = 0;
  while (name + 2 < operand.size() && operand[name].kind == Token::Ident && IsPunct(operand[name + 1], "::")) {
    name += 2;
  }
  if (name + 1 < operand.size() && operand[name].kind == Token::Ident && Wrappers.contains(operand[name].text) &&
      IsPunct(operand[name + 1], "(") && IsPunct(operand.back(), ")")) {
    const std::vector<Span> args = Arguments(operand, name + 1);
    if (!args.empty()) return ResolveSum(args[0], constants, out);
  }
  varying();
}

// const ... Name = "text"; anywhere in a file (constants such as the build's
// configuration name). Assignments to variables are not constants.
void CollectConstants(const std::vector<Token>& tokens, Constants& constants) {
  for (std::size_t i = 1; i + 3 < tokens.size(); ++i) {
    if (tokens[i].kind != Token::Ident || !IsPunct(tokens[i + 1], "=") || tokens[i + 2].kind != Token::Literal ||
        !IsPunct(tokens[i + 3], ";")) {
      continue;
    }
    bool declared = false;
    for (std::size_t j = i; j-- > 0;) {
      if (IsPunct(tokens[j], ";") || IsPunct(tokens[j], "{") || IsPunct(tokens[j], "}")) break;
      if (tokens[j].text == "const" || tokens[j].text == "constexpr") declared = true;
    }
    if (declared) constants[tokens[i].text] = tokens[i + 2].text;
  }
}

struct Site {
  std::string file;
  std::string expression;  // the text argument as written
  Template text;
  std::optional<std::string> caption;  // nullopt when the scan cannot see it
  bool logLine = false;
  bool exceptionDisplay = false;
};

struct SourceFile {
  std::string name;  // relative to the source root, with '/'
  std::vector<Token> tokens;
};

std::vector<SourceFile> ReadSources() {
  const fs::path root = QUILLEX_SOURCE_DIR;
  std::vector<SourceFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(root / "src")) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    const std::string name = fs::relative(entry.path(), root).generic_string();
    // The catalogue itself quotes every message.
    if (name == "src/core/Explanations.cpp" || name == "src/core/ErrorsDoc.cpp") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    files.push_back({name, Tokenize(text.str())});
  }
  return files;
}

std::vector<Site> FindSites(const std::vector<SourceFile>& files) {
  Constants globalConstants;
  for (const SourceFile& file : files) CollectConstants(file.tokens, globalConstants);

  std::vector<Site> sites;
  for (const SourceFile& file : files) {
    Constants constants = globalConstants;
    CollectConstants(file.tokens, constants);  // the file's own win
    const auto& tokens = file.tokens;
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
      const Token& t = tokens[i];
      if (t.kind != Token::Ident) continue;
      const Token* before = i > 0 ? &tokens[i - 1] : nullptr;
      // A declaration or definition (a type or a class name before it) is no call.
      const bool call = before == nullptr || before->text == "return" ||
                        (before->kind != Token::Ident && !IsPunct(*before, "::"));
      std::size_t open = 0;
      int textArg = -1;
      int captionArg = -1;
      Site site{file.name, {}, {}, std::nullopt, false, false};
      if (IsPunct(tokens[i + 1], "(") && call) {
        open = i + 1;
        if (t.text == "ShowError") {
          textArg = 1;
          site.caption = "Error";
        } else if (t.text == "ShowMessage" || t.text == "ShowMessageWithReason" || t.text == "AskYesNo") {
          textArg = 0;
          captionArg = 1;
        } else if (t.text == "Log") {
          textArg = 1;
          site.caption = std::string(quillex::LogLine);
          site.logLine = true;
        } else if (t.text == "ShowExceptionDisplay") {
          textArg = 1;
          site.caption = std::string(quillex::ProgramTitle);
          site.exceptionDisplay = true;
        }
      } else if (t.text == "QMessageBox" && i + 3 < tokens.size() && IsPunct(tokens[i + 2], "(") &&
                 (tokens[i + 1].kind == Token::Ident || IsPunct(tokens[i + 1], "::"))) {
        open = i + 2;  // QMessageBox box(icon, caption, text, ...)
        textArg = 2;
        captionArg = 1;
      } else if (t.text == "QMessageBox" && i + 3 < tokens.size() && IsPunct(tokens[i + 1], "::") &&
                 IsPunct(tokens[i + 3], "(") &&
                 std::set<std::string>{"critical", "warning", "information", "question"}.contains(
                     tokens[i + 2].text)) {
        open = i + 3;  // QMessageBox::critical(parent, caption, text, ...)
        textArg = 2;
        captionArg = 1;
      }
      if (textArg < 0) continue;
      const std::vector<Span> args = Arguments(tokens, open);
      if (args.size() <= static_cast<std::size_t>(std::max(textArg, captionArg))) continue;
      site.expression = Joined(args[static_cast<std::size_t>(textArg)]);
      ResolveSum(args[static_cast<std::size_t>(textArg)], constants, site.text);
      if (captionArg >= 0) {
        Template caption;
        ResolveSum(args[static_cast<std::size_t>(captionArg)], constants, caption);
        if (!caption.anyVarying) site.caption = caption.sample;
      }
      if (site.exceptionDisplay && !site.text.sample.ends_with('.')) site.text.sample += '.';
      sites.push_back(site);
    }
  }
  return sites;
}

// Whole "Err: " literals: log lines and box texts kept in constants or returned by helpers.
std::vector<std::pair<std::string, std::string>> StandaloneErrLiterals(const std::vector<SourceFile>& files) {
  std::vector<std::pair<std::string, std::string>> found;
  for (const SourceFile& file : files) {
    const auto& tokens = file.tokens;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (tokens[i].kind != Token::Literal || !tokens[i].text.starts_with("Err: ")) continue;
      if (tokens[i].text == "Err: ") continue;  // the prefix alone: a test of a line, not a message
      const bool joined =
          (i > 0 && IsPunct(tokens[i - 1], "+")) || (i + 1 < tokens.size() && IsPunct(tokens[i + 1], "+"));
      if (!joined) found.emplace_back(file.name, tokens[i].text);
    }
  }
  return found;
}

// Calls whose text the scan cannot read, and why that is covered.
const std::set<std::pair<std::string, std::string>> OpaqueSites{
    // The Ui port's own boxes show what the commands pass, and those calls are scanned.
    {"src/app/QtUi.cpp", "QString :: fromStdString ( text )"},
    // ShowError hands its text on to ShowMessage; its callers are scanned. So does a box
    // with a reason, in each front end.
    {"src/core/Ports.h", "text"},
    {"src/cli/ConsoleUi.cpp", "text"},
    {"src/app/QtUi.cpp", "text"},
    // The PE setting's problems are built in PeSettingProblem; checked below by calling it.
    {"src/diag/Diagnose.cpp", "* problem"},
    // The Stop Tool question is ours, not a failure: it has no explanation.
    {"src/app/QtUi.cpp", "QString :: fromStdString ( question . text )"},
    // Start-up boxes about the working folder (a --folder that does not exist, a work or
    // demo folder that cannot be made, a Kernel other users can change, the one-time
    // notice that the work folder was made) say what to do; WorkFolderTest checks them.
    {"src/app/StartFolder.cpp", "QString :: fromStdString ( text )"},
    {"src/app/StartFolder.cpp", "text"},
    // The folder's lock: another program's command holds it (the box names that program),
    // or no lock can be held (the box names the lock file, why, and what to do);
    // FolderLockTest and FolderLockFaultsTest check both texts.
    {"src/app/MainForm.cpp", "refusal . text"},
    // The start's warning about a folder others can change, said again before a command
    // when it has changed; FolderTrustTest checks its words.
    {"src/app/MainForm.cpp", "* warning"},
    // A log that cannot be saved: the box names the file and the reason.
    {"src/app/LogPaneMenu.cpp",
     "QObject :: tr ( \"Can't save the log to %1: %2\" ) . arg ( QDir :: toNativeSeparators ( path ) , * error )"},
    // The Fleet view's own boxes say what to do in their text; its Stop question is ours.
    {"src/app/FleetView.cpp", "text"},
    {"src/app/FleetView.cpp",
     "tr ( \"Stop every tool the fleet runs now? No further target is started.\n\n\" ) + Text ( question . text )"},
    // A fleet's boxes and questions are the Download's, passed on; the commands are scanned.
    {"src/cli/FleetCli.cpp", "event . text"},
    // The not-ready box lists what the folder lacks and where to copy it (NotReadyText,
    // checked by StatusAreaTest); the job records folder's box names the folder.
    {"src/app/MainForm.cpp",
     "text . empty ( ) ? tr ( \"This work folder holds every tool and the parameter file.\" ) : QString :: "
     "fromStdString ( text )"},
    {"src/app/MainForm.cpp", "tr ( \"No file manager opened the job records folder. It is:\n%1\" ) . arg ( path )"},
    // The line views' own boxes name the file and the reason (a report that cannot be
    // saved, a samples file that cannot be read or written); LineRunTest and
    // LineViewsWindowTest check them.
    {"src/app/LineSurveyView.cpp",
     "tr ( \"Can't save the report to %1: %2\" ) . arg ( QDir :: toNativeSeparators ( path ) , * error )"},
    {"src/app/LineMonitorView.cpp", "text"},
    {"src/fleet/FleetWorkerUi.cpp", "text"},
    // The run's own Ui keeps a box's reason and passes the box on; the commands are scanned.
    {"src/fleet/FleetRun.cpp", "text"},
    // The fleet's choice between its two stops is ours, not a failure.
    {"src/app/FleetView.cpp", "tr ( \"Let the running targets finish and start no more, or stop their tools now?\" )"},
};

class MessageCoverage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    files_ = new std::vector<SourceFile>(ReadSources());
    sites_ = new std::vector<Site>(FindSites(*files_));
  }
  static void TearDownTestSuite() {
    delete sites_;
    delete files_;
  }

  static std::vector<SourceFile>* files_;
  static std::vector<Site>* sites_;
};

std::vector<SourceFile>* MessageCoverage::files_ = nullptr;
std::vector<Site>* MessageCoverage::sites_ = nullptr;

// The messages the scan found, and entries they reach.
struct Coverage {
  std::vector<std::string> missing;
  std::set<const Explanation*> reached;

  void Expect(const std::string& where, const std::string& text, const std::string& caption) {
    const Explanation* entry = ExplainMessage(text, caption);
    if (entry == nullptr || entry->remedy.empty()) {
      missing.push_back(where + ": \"" + text + "\" (caption \"" + caption + "\")");
    } else {
      reached.insert(entry);
    }
  }
};

Coverage Cover(const std::vector<SourceFile>& files, const std::vector<Site>& sites) {
  Coverage coverage;
  for (const Site& site : sites) {
    if (site.caption == "Success") continue;  // successes are not explained
    if (site.logLine && !site.text.sample.starts_with("Err: ")) continue;  // progress lines
    if (site.logLine && !site.text.anyLiteral) continue;  // helper texts: the literal scan sees them
    const bool opaque = !site.caption || !site.text.anyLiteral;
    if (opaque) {
      if (OpaqueSites.contains({site.file, site.expression})) continue;
      // A caption whose every text has an entry (the exception display) needs no text.
      if (site.caption && ExplainMessage(site.text.sample, *site.caption) != nullptr) {
        coverage.Expect(site.file, site.text.sample, *site.caption);
        continue;
      }
      coverage.missing.push_back(site.file + ": can't read the message of `" + site.expression +
                                 "`; pass literal text, or add the site to OpaqueSites with a check");
      continue;
    }
    coverage.Expect(site.file, site.text.sample, *site.caption);
  }
  for (const auto& [file, text] : StandaloneErrLiterals(files)) {
    if (ExplainMessage(text, quillex::LogLine) != nullptr) coverage.Expect(file, text, std::string(quillex::LogLine));
    else if (ExplainMessage(text, "Error") != nullptr) coverage.Expect(file, text, "Error");
    else coverage.missing.push_back(file + ": \"" + text + "\" (a log line, or an \"Error\" box)");
  }

  // What the scan cannot read, produced by the code itself.
  const quillex::Mac mac{};
  for (const std::string& setting : {std::string(), std::string("25 5"), std::string("a&b"), std::string(80, '9')}) {
    const auto problem = quillex::PeSettingProblem("192.168.0.10", mac, mac, setting);
    if (problem) coverage.Expect("PeSettingProblem", *problem, "Error");
    else coverage.missing.push_back("PeSettingProblem(\"" + setting + "\") found no problem");
  }
  coverage.Expect("InvalidIntegerMessage", quillex::InvalidIntegerMessage("G1") + ".",
                  std::string(quillex::ProgramTitle));
  return coverage;
}

TEST_F(MessageCoverage, ScanFindsTheKnownKindsOfMessage) {
  // Guards the scan itself: were it to find nothing, the checks below would pass vacuously.
  const auto has = [&](std::string_view file, std::string_view sample, std::string_view caption) {
    return std::ranges::any_of(*sites_, [&](const Site& s) {
      return s.file == file && s.text.sample == sample && s.caption == std::string(caption);
    });
  };
  EXPECT_TRUE(has("src/tools/RunTool.cpp", "Err: Can't find Xq7", "Error"));
  EXPECT_TRUE(has("src/upgrade/Download.cpp", "Upgrade Fail", "Fail"));
  EXPECT_TRUE(has("src/diag/Diagnose.cpp", "Err: Diagnose fail.", "Error"));  // through a constant
  EXPECT_TRUE(has("src/upgrade/HardwareCheck.cpp",
                  "Download the new firmware with hardware configuration = Phone_4-20_1.0 into the target which "
                  "hardware configuration =Xq7 ?",
                  "Warning: hardware configuration doesn't match"));
  EXPECT_TRUE(has("src/app/DiagSel.cpp", "Please select the B target (remote target)", "Error"));
  EXPECT_TRUE(has("src/tools/ConnectTarget.cpp", "Err: Can't connect to target Xq7", ""));
  const auto literals = StandaloneErrLiterals(*files_);
  EXPECT_TRUE(std::ranges::any_of(literals, [](const auto& l) { return l.second == "Err: prm.inf not found."; }));
}

TEST_F(MessageCoverage, EveryMessageHasAnEntryWithARemedy) {
  const Coverage coverage = Cover(*files_, *sites_);
  std::string report;
  for (const std::string& line : coverage.missing) report += "\n  " + line;
  EXPECT_TRUE(coverage.missing.empty()) << "messages without an explanation in src/core/Explanations.cpp:"
                                        << report;
}

TEST_F(MessageCoverage, EveryEntryBelongsToAMessageTheCodeShows) {
  const Coverage coverage = Cover(*files_, *sites_);
  std::string report;
  for (const Explanation& entry : quillex::AllExplanations()) {
    if (!coverage.reached.contains(&entry)) report += "\n  \"" + entry.message + "\" (" + entry.caption + ")";
  }
  EXPECT_TRUE(report.empty()) << "entries no message reaches (changed or removed texts?):" << report;
}

TEST(MessageScan, ReadsCallsAsTheCodeWritesThem) {
  const std::string code = R"cpp(
    #include "x.h"  // "Err: not a message"
    constexpr const char* Gone = "Err: Gone.";
    void ShowError(Ui& ui, const std::string& text);  // a declaration
    void F() {
      ShowError(ctx.ui, "Can't open " + PathText(path, ',') + "\nTry.");
      ctx.ui.AskYesNo("Sure " /* "no" */ "now?", QStringLiteral("Question"));
      ShowError(ctx.ui, Gone);
      Log(pane, "Err: x " + std::string(Name));
      text = "Not a constant";
      ShowError(ctx.ui, text);
    }
    constexpr std::string_view Name = "N";
  )cpp";
  const std::vector<SourceFile> files{{"a.cpp", Tokenize(code)}};
  const std::vector<Site> sites = FindSites(files);
  ASSERT_EQ(sites.size(), 5u);
  EXPECT_EQ(sites[0].text.sample, "Can't open Xq7\nTry.");
  EXPECT_EQ(sites[0].caption, "Error");
  EXPECT_EQ(sites[1].text.sample, "Sure now?");
  EXPECT_EQ(sites[1].caption, "Question");
  EXPECT_EQ(sites[2].text.sample, "Err: Gone.");
  EXPECT_EQ(sites[3].text.sample, "Err: x N");
  EXPECT_TRUE(sites[3].logLine);
  EXPECT_FALSE(sites[4].text.anyLiteral);
  const auto literals = StandaloneErrLiterals(files);
  ASSERT_EQ(literals.size(), 1u);
  EXPECT_EQ(literals[0].second, "Err: Gone.");
}

}  // namespace
