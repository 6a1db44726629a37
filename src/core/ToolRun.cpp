#include "core/ToolRun.h"

#include <cctype>
#include <cstdio>

namespace quillex {

void OutputTail::Append(std::string_view bytes) {
  if (bytes.size() >= limit_) {
    text_.assign(bytes.substr(bytes.size() - limit_));
    truncated_ = true;
    return;
  }
  const std::size_t total = text_.size() + bytes.size();
  if (total > limit_) {
    // Old bytes go first, so the text never exceeds the limit: with limit 10, 8 bytes kept and 5
    // new, 3 are erased and 10 remain.
    text_.erase(0, total - limit_);
    truncated_ = true;
  }
  text_.append(bytes);
}

std::string OutputTail::Take() {
  std::string taken = std::move(text_);
  // A moved-from string has unspecified content, so it must be emptied explicitly.
  text_.clear();
  return taken;
}

std::string LatestOutputLine(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    const std::size_t start = text.find_last_of("\r\n", end - 1);
    const std::size_t from = start == std::string_view::npos ? 0 : start + 1;
    std::string_view line = text.substr(from, end - from);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
    if (!line.empty()) return std::string(line);
    if (start == std::string_view::npos) break;
    // The next search leaves this line end out, so "a\r\n" passes two empty pieces before giving
    // "a".
    end = start;
  }
  return {};
}

std::optional<int> ProgressPercent(std::string_view line) {
  std::optional<int> found;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '%') continue;
    std::size_t digitsEnd = i;
    while (digitsEnd > 0 && (line[digitsEnd - 1] == ' ' || line[digitsEnd - 1] == '\t')) --digitsEnd;
    std::size_t digitsStart = digitsEnd;
    while (digitsStart > 0 && std::isdigit(static_cast<unsigned char>(line[digitsStart - 1]))) --digitsStart;
    const std::size_t count = digitsEnd - digitsStart;
    if (count == 0 || count > 3) continue;
    // "1.5%" or "v2%" is no percentage of ours.
    if (digitsStart > 0) {
      const char before = line[digitsStart - 1];
      if (before == '.' || before == ',' || std::isalpha(static_cast<unsigned char>(before))) continue;
    }
    int value = 0;
    for (std::size_t k = digitsStart; k < digitsEnd; ++k) value = value * 10 + (line[k] - '0');
    // A later match replaces an earlier one: "10% 40 %" gives 40, while "10% 150%" keeps 10.
    if (value <= 100) found = value;
  }
  return found;
}

StopQuestion StopToolQuestion(std::string_view toolName) {
  const std::string name(toolName);
  if (toolName == "program_flash.bat") {
    return {"Stop Tool",
            "Stop " + name + "?\n\nStopping a flash can leave the target unusable until it is flashed again. "
            "The command then reports the flash as failed.",
            false};
  }
  return {"Stop Tool", "Stop " + name + "?\n\nThe command then reports the tool as failed.", true};
}

void ToolWake::Notify(ToolActivity activity) {
  std::lock_guard lock(mutex_);
  pending_ = true;
  if (activity == ToolActivity::Ended) ended_ = true;
  changed_.notify_all();
  // The hook runs with the mutex held, so it must not call back into this object, which would
  // deadlock.
  if (hook_) hook_(activity);
}

bool ToolWake::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The flag is tested before sleeping, so an earlier Notify returns at once; several before one
  // wait count as one.
  changed_.wait_for(lock, timeout, [this] { return pending_; });
  const bool woken = pending_;
  pending_ = false;
  return woken;
}

bool ToolWake::Take() {
  std::lock_guard lock(mutex_);
  const bool woken = pending_;
  pending_ = false;
  return woken;
}

bool ToolWake::Ended() {
  std::lock_guard lock(mutex_);
  return ended_;
}

void ToolWake::SetHook(std::function<void(ToolActivity)> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

std::string ToolRunsText(const std::vector<ToolRunRecord>& runs) {
  std::string text;
  for (const ToolRunRecord& run : runs) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(run.duration.count()) / 1000.0);
    text += "\nCommand line: " + run.commandLine + "\nWorking folder: " + run.workingDirectory + "\nDuration: " +
            seconds + " s\nExit code: " + std::to_string(run.exitCode) + (run.stopped ? " (stopped)" : "") +
            (run.outputTruncated ? "\nOutput (its tail):\n" : "\nOutput:\n") + run.output;
    if (!run.output.empty() && run.output.back() != '\n') text += "\n";
  }
  return text;
}

void KeptToolRuns::Add(ToolRunRecord run) {
  outputBytes_ += run.output.size();
  runs_.push_back(std::move(run));
  while (runs_.size() > 1 && (runs_.size() > MaxRuns || outputBytes_ > MaxOutputBytes)) {
    outputBytes_ -= runs_.front().output.size();
    runs_.pop_front();
    ++dropped_;
  }
}

}  // namespace quillex
