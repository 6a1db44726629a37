/*
 * Runs one line test between the local and the remote device and turns its result file into texts
 * to show. The setting is checked first, then the local target is connected, the old result file
 * removed, the tool run in the Kernel folder and the new file's first line parsed. That order
 * matters, because the file is the only evidence of success. Progress goes to the log pane, and
 * the outcome stays failed until a line has parsed.
 */
#include "diag/Diagnose.h"

#include "core/PathText.h"
#include "core/ResultFiles.h"
#include "diag/NumberText.h"
#include "platform/files.h"
#include "tools/BatchTool.h"
#include "tools/ConnectTarget.h"
#include "tools/RunTool.h"

namespace quillex {

namespace {

constexpr const char* LineTestTool = "per_test.bat";
constexpr const char* DiagnoseFailed = "Err: Diagnose fail.";

// Explicit ranges keep the answer independent of the locale and refuse every byte outside ASCII.
bool IsPlainSettingCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '-' ||
         c == '_';
}

}  // namespace

// The length check and the run both build their text here, so what was measured is what is passed.
std::string PerTestArguments(const std::string& currentIp, const Mac& localMac, const Mac& remoteMac,
                             std::string_view peSetting) {
  return " " + currentIp + " " + MacHyphenText(localMac) + " " + MacHyphenText(remoteMac) + " " +
         std::string(peSetting) + " 1400 10000";
}

std::optional<std::string> PeSettingProblem(const std::string& currentIp, const Mac& localMac,
                                            const Mac& remoteMac, std::string_view peSetting) {
  constexpr const char* Allowed =
      "The PE setting must be one word made of letters, digits, '.', '-' and '_' only, for example 255.";
  if (peSetting.empty()) return std::string("The PE setting is empty.\n") + Allowed;
  for (char c : peSetting) {
    if (!IsPlainSettingCharacter(c)) {
      return "The PE setting \"" + std::string(peSetting) + "\" can't be passed to " + LineTestTool + ".\n" +
             Allowed + " Blanks and characters such as & | < > ^ % \" are not allowed.";
    }
  }
  const std::size_t length = PerTestArguments(currentIp, localMac, remoteMac, peSetting).size();
  if (length > PerTestArgumentLimit) {
    // Room is the limit less what the other arguments take: if the limit were 100 and a
    // 50-character setting made 110, the others take 60 and 40 remain.
    const std::size_t room = PerTestArgumentLimit - (length - peSetting.size());
    return "The PE setting is too long: it has " + std::to_string(peSetting.size()) + " characters, and " +
           LineTestTool + " takes at most " + std::to_string(room) + " here (its arguments are limited to " +
           std::to_string(PerTestArgumentLimit) + " characters).";
  }
  return std::nullopt;
}

DiagResultTexts LineTestTexts(const LineTestResult& result, std::string_view decimalSeparator) {
  return {ShownNumberText(result.snr, decimalSeparator), ShownNumberText(result.per, decimalSeparator),
          result.rate1 + result.rate2};
}

std::optional<DiagResultTexts> Diagnose(AppContext& ctx, std::string_view peSetting,
                                        std::string_view decimalSeparator, LogPane* logPane,
                                        const std::function<void(const DiagResultTexts&)>& showNow,
                                        CommandOutcome* outcome) {
  CommandOutcome ignored;
  // The code below writes through this reference without testing for null; when no outcome is
  // wanted, the writes land in a local that is dropped.
  CommandOutcome& result = outcome != nullptr ? *outcome : ignored;
  // Failed until a result is read; each failure after the setting's check has logged the
  // "Err: " line that decides it.
  result = CommandOutcome();
  // Checked before anything runs: the setting reaches a command interpreter.
  if (const auto problem = PeSettingProblem(ctx.CurrentIp, ctx.LocalMac, ctx.RemoteMac, peSetting)) {
    ShowError(ctx.ui, *problem);
    result.boxText = *problem;
    return std::nullopt;
  }

  const std::string localText = MacHyphenText(ctx.LocalMac);
  Log(logPane, "connect to A target(local):");
  if (!ConnectTarget(ctx, localText, nullptr)) {
    Log(logPane, "Err: can't connect to A target(local)");
    ShowError(ctx.ui, "Err: Can't connect to " + localText);
    return std::nullopt;
  }
  Log(logPane, "ok");

  const std::filesystem::path kernel = ctx.KernelDir();
  const std::filesystem::path resultFile = kernel / "snr.tmp";
  // A result that cannot be removed would later be read as this run's (the box says why).
  if (!RemoveStaleResult(ctx, resultFile)) return std::nullopt;
  // The callback may be empty. Failures before this point return nullopt; those after it return
  // the cleared texts, matching what the callback was given.
  if (showNow) showNow(ClearedDiagResults);

  // The tool runs with Kernel as its working folder; the utility's own never moves.
  Log(logPane, "change directory to kernel:");
  // Tested before the run, so a folder that can't be entered is reported as such and not as a
  // missing result.
  if (!platform::CanEnterDirectory(kernel)) {
    Log(logPane, "Err: can't change directory to kernel");
    ShowError(ctx.ui, "Err: Can't change directory to " + PathText(kernel));
    return ClearedDiagResults;
  }
  Log(logPane, "ok");

  Log(logPane, "run the cert.exe:");
  // The exit code is not looked at: the result file alone tells.
  RunTool(ctx, LineTestTool, PerTestArguments(ctx.CurrentIp, ctx.LocalMac, ctx.RemoteMac, peSetting), kernel);
  Log(logPane, "ok");
  Log(logPane, "leave kernel directory:");
  Log(logPane, "ok");

  Log(logPane, "check Kernel\\snr.tmp:");
  // A file that can't be opened gives nullopt; an empty one gives an empty line, which goes on to
  // the parser.
  const auto line = ReadFirstLine(resultFile, LineTestLineBufferSize);
  if (!line) {
    Log(logPane, "Err: can't open Kernel\\snr.tmp");
    ShowError(ctx.ui, DiagnoseFailed);
    return ClearedDiagResults;
  }
  Log(logPane, "ok");

  Log(logPane, "get SNR ,PER and PE:");
  const LineTestResult parsed = ParseLineTestResult(*line);
  // One field is enough to go on; only a line that yields none counts as a failure here.
  if (parsed.fields == 0) {
    Log(logPane, "Err: can't get SNR ,PER and PE.");
    ShowError(ctx.ui, DiagnoseFailed);
    return ClearedDiagResults;
  }
  Log(logPane, "ok");
  const DiagResultTexts texts = LineTestTexts(parsed, decimalSeparator);
  // Set only after the last early return, so a run that stopped sooner keeps the verdict of the
  // reset outcome.
  result.verdict = Verdict::Ok;
  result.snr = texts.snr;
  result.per = texts.per;
  result.pe = texts.pe;
  return texts;
}

}  // namespace quillex
