// Test helpers: a Ui that records what it was asked to show, a temporary folder laid out
// like the utility's own (Kernel/, Tool/), and tiny tool scripts for the platform at hand.
#pragma once

#include <filesystem>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Ports.h"

namespace quillex::test {

struct ShownMessage {
  std::string text;
  std::string caption;
  BoxIcon icon = BoxIcon::None;
};

class RecordingUi : public Ui {
 public:
  void ShowMessage(const std::string& text, const std::string& caption, BoxIcon icon) override {
    messages.push_back({text, caption, icon});
  }
  void ShowMessageWithReason(const std::string& text, const std::string& caption, BoxIcon icon,
                             const std::string& reason) override {
    ShowMessage(text, caption, icon);  // a subclass that times boxes times this one too
    if (!reason.empty()) reasons.push_back(reason);
  }
  bool AskYesNo(const std::string& text, const std::string& caption) override {
    questions.push_back({text, caption, BoxIcon::Warning});
    return yesNoAnswer;
  }
  std::optional<std::size_t> ChooseRemoteTarget(const std::vector<std::string>& candidates) override {
    choices.push_back(candidates);
    return remoteChoice;
  }
  void Wait(std::chrono::milliseconds duration) override { waits.push_back(duration); }
  void PumpEvents() override {
    ++pumps;
    if (onPump) onPump();
  }
  void ToolStarted(const std::string& toolName) override { startedTools.push_back(toolName); }
  void ToolFinished() override { ++finishedTools; }
  void ToolOutput(const std::string& bytes) override {
    output.Append(bytes);
    outputBytes += bytes.size();
  }
  bool ToolStopRequested() override { return stopRequested; }
  void ToolRunRecorded(const ToolRunRecord& record) override { runs.push_back(record); }
  ToolInput ToolInputSource() const override { return toolInput; }
  // The next answer, once the output so far ends with its prompt: the tool is waiting.
  std::optional<std::string> TakeToolAnswer() override {
    if (answered >= promptAnswers.size() || !output.Text().ends_with(promptAnswers[answered].prompt)) {
      return std::nullopt;
    }
    return promptAnswers[answered++].answer;
  }
  void ToolAnswerNotTaken() override { ++answersNotTaken; }

  std::vector<ShownMessage> messages;
  std::vector<std::string> reasons;  // what led the details of the boxes that had one
  std::vector<ShownMessage> questions;  // Yes/No questions asked
  bool yesNoAnswer = false;
  std::vector<std::vector<std::string>> choices;  // candidate lists offered
  std::optional<std::size_t> remoteChoice;
  std::vector<std::chrono::milliseconds> waits;
  std::vector<std::string> startedTools;
  int finishedTools = 0;
  int pumps = 0;
  std::function<void()> onPump;
  OutputTail output;                  // the end of what the tools wrote, as handed over
  std::size_t outputBytes = 0;
  bool stopRequested = false;         // what ToolStopRequested answers
  std::vector<ToolRunRecord> runs;
  ToolInput toolInput = ToolInput::Pipe;  // what ToolInputSource answers
  struct PromptAnswer {
    std::string prompt;
    std::string answer;
  };
  std::vector<PromptAnswer> promptAnswers;  // given in order, each after its prompt
  std::size_t answered = 0;
  int answersNotTaken = 0;  // answers the tool did not take
};

class RecordingLog : public LogPane {
 public:
  void Append(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes `body` to `path` (creating folders) and makes it executable. `body` is a whole
// script including its "#!" line.
void WriteScript(const std::filesystem::path& path, const std::string& body);

// A tool in the platform's own form: on POSIX an executable script (`posix` is its whole
// text, "#!" line included), on Windows a batch file that the command interpreter runs
// (`batch`, written with the CR LF line ends it expects).
struct ToolScript {
  std::string posix;
  std::string batch;
};

// Writes the platform's form of `script` to `path` (creating folders).
void WriteTool(const std::filesystem::path& path, const ToolScript& script);

// Points the user's own folder (HOME; USERPROFILE on Windows) at `folder` for the rest of
// the test program, so nothing a test writes there reaches the real one.
void SetUserFolder(const std::filesystem::path& folder);

// Writes a plain text file (creating folders).
void WriteFile(const std::filesystem::path& path, const std::string& content);

// The whole content of a file ("" when missing).
std::string ReadFile(const std::filesystem::path& path);

// The same with CR LF line ends read as LF, for what Windows tools write.
std::string ReadText(const std::filesystem::path& path);

}  // namespace quillex::test
