// The Diagnose command: probe the A target, run the line test per_test.bat from A to B,
// and turn Kernel/snr.tmp into the SNR, PER and payload-encoding texts of the
// Diagnostic tab.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/AppContext.h"
#include "core/CommandOutcome.h"
#include "core/LineTestResult.h"

namespace quillex {

// The three result fields of the Diagnostic tab.
struct DiagResultTexts {
  std::string snr;
  std::string per;
  std::string pe;

  friend bool operator==(const DiagResultTexts&, const DiagResultTexts&) = default;
};

// What the fields show once a line test has started and not produced a result.
inline const DiagResultTexts ClearedDiagResults{"0", "0", "0"};

// per_test.bat's arguments are read by a command interpreter on the utility's home
// platform, so they must stay within this many characters.
inline constexpr std::size_t PerTestArgumentLimit = 99;

// " <ip> <A> <B> <setting> 1400 10000", the MACs as 02-A7-3C-00-00-01.
std::string PerTestArguments(const std::string& currentIp, const Mac& localMac, const Mac& remoteMac,
                             std::string_view peSetting);

// Why the PE setting cannot be passed on, or nullopt when it can. Accepted: one word of
// ASCII letters, digits, '.', '-' and '_' (the numbers 0 to 255 among them) that keeps
// the arguments within PerTestArgumentLimit. Refused: an empty setting, blanks and every
// other character (the interpreter's & | < > ^ % ! " ( ) , ; = among them).
std::optional<std::string> PeSettingProblem(const std::string& currentIp, const Mac& localMac,
                                            const Mac& remoteMac, std::string_view peSetting);

// The field texts of a matched result line: SNR and PER as ShownNumberText, the two
// rate words joined without a blank.
DiagResultTexts LineTestTexts(const LineTestResult& result, std::string_view decimalSeparator);

// The Diagnose command once the tab's fields have been read into CurrentIp, LocalMac and
// RemoteMac. Logs every step to `logPane` and reports failures in boxes. Returns the
// texts the three result fields show afterwards, or nullopt when they keep theirs (the
// command stopped before the line test). `showNow` is called with "0" in each field
// just before the test starts, so an old result is never on screen during a new one.
// `outcome`, when given, gets the verdict (Ok only with a result), the failure box's text
// and the results, for the job record.
std::optional<DiagResultTexts> Diagnose(AppContext& ctx, std::string_view peSetting,
                                        std::string_view decimalSeparator, LogPane* logPane,
                                        const std::function<void(const DiagResultTexts&)>& showNow = {},
                                        CommandOutcome* outcome = nullptr);

}  // namespace quillex
