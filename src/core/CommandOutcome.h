// What a command that touches one target ended with, as a job record keeps it: the
// verdict, the text of the box that closed it, and what the target reported during it.
// Commands fill it; the front ends write it down.
#pragma once

#include <optional>
#include <string>

namespace quillex {

enum class Verdict {
  Ok,
  Failed,
  Refused,  // the user answered No to a question the command asked
  Stopped,  // Stop Tool ended one of the command's tools
};

struct CommandOutcome {
  Verdict verdict = Verdict::Failed;
  std::string boxText;  // the closing box's text; empty when the command showed none
  // Read from the target during this command, or absent; never what an earlier command
  // left in TargetInfo.
  std::optional<std::string> version;
  std::optional<std::string> deviceInfo;
  // A Download: the hardware check's read, before anything was written to the target,
  // and how a mismatch went: "no" (none), "overridden" (Yes), "refused" (No); empty when
  // the configuration could not be read.
  // (Initialised here, so that an outcome written as its first four fields still is whole.)
  std::optional<std::string> deviceInfoBefore{};
  std::string mismatch{};
  // A Diagnose: the three results as its fields show them.
  std::string snr{};
  std::string per{};
  std::string pe{};
  // Why, where the box and the log do not say it (the box's details show it too).
  std::string reason{};
};

}  // namespace quillex
