// Text for a terminal: control characters written out, line ends and tabs kept, and a
// tool's output taken in pieces without cutting a line end or a character in two; and
// every line the command line writes (folder notices, hints, JSON) passed through it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/CliFolder.h"
#include "cli/ConsoleUi.h"
#include "cli/TerminalText.h"
#include "core/DemoMark.h"
#include "support/CliRun.h"
#include "support/FakeNetworkPort.h"
#include "support/TestSupport.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace quillex::cli {
namespace {

TEST(TerminalTextTest, ControlCharactersAreWrittenOut) {
  const struct {
    const char* name;
    // A std::string and not a char pointer, because the NUL row needs its length of 4 given; a
    // pointer would end at the NUL.
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain", "Ok. caf\xC3\xA9", "Ok. caf\xC3\xA9"},
      {"tab and line ends", "a\tb\nc\r\nd", "a\tb\nc\r\nd"},
      {"screen clear", "\x1b[2J", "\\x1B[2J"},
      {"window title", "\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},
      {"lone carriage return", "100%\rdone", "100%\\x0Ddone"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
      {"C1 control",
       "\xC2\x9B"
       "2J",
       "\\u009B2J"},
      {"not UTF-8", "\x9B\xFF", "\\x9B\\xFF"},
      {"right-to-left override", "exe.\xE2\x80\xAEtxt", "exe.\\u202Etxt"},
      {"direction marks and isolates", "\xD8\x9C\xE2\x80\x8E\xE2\x80\x8F\xE2\x81\xA6\xE2\x81\xA9",
       "\\u061C\\u200E\\u200F\\u2066\\u2069"},
      {"other letters stay", "\xE2\x80\x94 \xE2\x82\xAC \xE6\x97\xA5", "\xE2\x80\x94 \xE2\x82\xAC \xE6\x97\xA5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TerminalSafe(c.text), c.shown) << c.name;
    // Text may pass through the function twice on its way out, so a backslash must not be escaped
    // itself: \x1B stays \x1B and does not become \\x1B.
    EXPECT_EQ(TerminalSafe(c.shown), c.shown) << c.name << ": made safe twice";
  }
}

TEST(TerminalTextTest, JsonLinesEscapeC1AndDirectionControlsAndMeanTheSame) {
  // The literal is broken after \x9B because a hex escape takes every hex digit that follows and
  // would swallow the 2 of "2J".
  const std::string text = "a\xC2\x9B" "2J b\xE2\x80\xAE c\x7F d\xC3\xA9";
  const nlohmann::json record{{"line", text}};
  const std::string line = JsonSafe(record.dump(-1, ' ', false));
  EXPECT_EQ(line, R"({"line":"a\u009B2J b\u202E c\u007F d)" "\xC3\xA9" R"("})");
  // Unlike the plain terminal form, the JSON form loses nothing: a parser gets the original text
  // back.
  EXPECT_EQ(nlohmann::json::parse(line)["line"], text);
}

// What a terminal must never get from us: ESC, BEL, CSI as one byte or as U+009B, and
// the right-to-left override.
void ExpectNothingRaw(const std::string& written) {
  EXPECT_EQ(written.find('\x1b'), std::string::npos) << written;
  EXPECT_EQ(written.find('\x07'), std::string::npos) << written;
  EXPECT_EQ(written.find("\xC2\x9B"), std::string::npos) << written;
  EXPECT_EQ(written.find("\xE2\x80\xAE"), std::string::npos) << written;
}

// Holds an erase-line sequence, a window title, a C1 control and the right-to-left override, with
// x and y marking its ends. It has neither a slash nor a NUL, so it can also serve as a POSIX
// folder name below.
const std::string Hostile = "x\x1b[2K\x1b]0;owned\x07\xC2\x9B" "2J\xE2\x80\xAEy";

TEST(TerminalTextTest, HintsReasonsAndUsageErrorsReachTheTerminalSafe) {
  std::ostringstream out, err;
  ConsoleUi console(out, err, false, false);
  // A target that could not be read: its reason is quoted in the hint too.
  console.ReportError("Error", "HW doesn't match, upgrade failed.", "Err: " + Hostile);
  console.Append("Err: Can't find " + Hostile);
  console.Note(Hostile);
  // Makes sure that the hint was written at all; without it the checks for raw bytes could pass on
  // missing output.
  EXPECT_NE(err.str().find("hint: decided by"), std::string::npos) << err.str();
  ExpectNothingRaw(out.str());
  ExpectNothingRaw(err.str());

  std::ostringstream jsonOut, jsonErr;
  ConsoleUi json(jsonOut, jsonErr, true, false);
  json.SetJob("version", Hostile);
  json.ReportError("Error", "Upgrade Fail", Hostile);
  json.Append("Err: " + Hostile);
  ExpectNothingRaw(jsonOut.str());
  // The escapes are only in the written form, so the parsed target must equal the hostile text
  // byte for byte.
  for (const nlohmann::json& record : test::JsonLines(jsonOut.str())) EXPECT_EQ(record["target"], Hostile);

  test::FakeNetworkPort network;
  std::string cliOut, cliErr;
  test::TempDir dir;
  for (const bool asJson : {false, true}) {
    std::vector<std::string> args{"version", "--interface", Hostile, "--mac", "02-A7-3C-00-00-00"};
    if (asJson) args.insert(args.begin(), "--json");
    std::filesystem::create_directories(dir.path() / "Kernel");
    EXPECT_EQ(test::RunCliIn(dir.path(), args, network, cliOut, cliErr), ExitUsage);
    // Shows that the run failed on the interface name, the argument that carries the hostile text,
    // and not on some other usage error.
    EXPECT_NE(cliErr.find("--interface: no interface"), std::string::npos) << cliErr;
    ExpectNothingRaw(cliErr);
  }
}

#ifndef _WIN32
// One folder is set up to draw two notices, the warning about its open permissions and the one
// about the simulated Kernel, and both have to be present before the check for raw bytes means
// anything.
TEST(TerminalTextTest, AFolderNamedWithEscapesIsNamedSafelyInEveryNotice) {
  test::TempDir root;
  const std::filesystem::path folder = root.path() / Hostile;
  std::filesystem::create_directories(folder / "Kernel");
  test::WriteFile(folder / "Kernel" / std::string(SimulatedKernelMark), "simulated");
  ::chmod((folder / "Kernel").c_str(), 0777);  // the untrusted-folder warning names it too
  WorkPlaces places;
  places.currentDir = folder;
  std::ostringstream err;
  ASSERT_TRUE(ChooseCliFolder(WorkRequest{}, places, err));
  EXPECT_NE(err.str().find("Warning: "), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("Demo"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("x\\x1B[2K\\x1B]0;owned\\x07\\u009B2J\\u202Ey"), std::string::npos) << err.str();
  ExpectNothingRaw(err.str());
}
#endif

TEST(TerminalTextTest, AQuoteIsCutToWholeCharacters) {
  EXPECT_EQ(ShortQuote("short"), "short");
  // The default limit is 60 characters, and the three dots come on top of it.
  EXPECT_EQ(ShortQuote(std::string(61, 'x')), std::string(60, 'x') + "...");
  // The limit counts characters and not bytes: two of the three letters are kept, which is four
  // bytes.
  EXPECT_EQ(ShortQuote("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9...");
  // Characters are counted before they are escaped, so a limit of 2 can give eight visible
  // characters and the dots.
  EXPECT_EQ(ShortQuote("\x1b\x1b\x1b", 2), "\\x1B\\x1B...");
}

TEST(TerminalTextTest, PiecesOfAToolsOutputKeepLineEndsAndCharactersWhole) {
  TerminalStream stream;
  std::string shown;
  // The cuts fall inside a CR LF, inside a two-byte letter and inside an escape sequence. A CR at
  // the end of a piece can be judged only by the next one: "\n" makes it a line end, "x" makes it
  // a lone CR, shown as \x0D. The last piece leaves nothing half finished, so the result is
  // complete after it.
  for (const char* piece : {"line\r", "\nnext \xC3", "\xA9 \x1b", "[0m\r", "x"}) shown += stream.Take(piece);
  EXPECT_EQ(shown, "line\r\nnext \xC3\xA9 \\x1B[0m\\x0Dx");
}

}  // namespace
}  // namespace quillex::cli
