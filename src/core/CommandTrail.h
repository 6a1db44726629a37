// What one command has met on its way, kept by a front end from the command's start:
// its first "Err: " line, the tools that ended badly or were stopped, and how long its
// boxes stood open. A failure's closing box only says that the command failed; the trail
// says which step decided it, for the box's details, the console's hint and the job record.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace quillex {

struct ToolEnd {
  std::string tool;  // the program's file name
  int exitCode = 0;  // as RunTool returned it
  std::chrono::milliseconds duration{0};
  bool stopped = false;  // ended by Stop Tool
};

class CommandTrail {
 public:
  // A new command starts: everything noted so far is forgotten.
  void Reset() { *this = CommandTrail(); }

  // A log line of the command; only the first "Err: " line is kept.
  void NoteLine(const std::string& line);
  // A tool run has ended: a stop is kept (the first), and so is the last negative exit.
  void NoteToolEnd(const ToolEnd& end);
  // A box or question of the command stood open this long.
  void AddBoxTime(std::chrono::steady_clock::duration time) { boxTime_ += time; }
  // The person answered No to a question of the command.
  void NoteRefusal() { refused_ = true; }

  const std::optional<std::string>& FirstError() const { return firstError_; }
  const std::optional<ToolEnd>& Stopped() const { return stopped_; }
  const std::optional<ToolEnd>& FailedTool() const { return failedTool_; }
  std::chrono::steady_clock::duration BoxTime() const { return boxTime_; }
  bool Refused() const { return refused_; }

 private:
  std::optional<std::string> firstError_;
  std::optional<ToolEnd> stopped_;
  std::optional<ToolEnd> failedTool_;
  std::chrono::steady_clock::duration boxTime_{0};
  bool refused_ = false;
};

// "<tool> stopped by you after N s" for a stopped tool.
std::string StoppedLine(const ToolEnd& end);
// "<tool> ended with exit code N".
std::string ToolExitLine(const ToolEnd& end);

// The line that decided a failed command: a tool stopped by the person first, then the
// first "Err: " line, then the last tool that ended with a negative exit code; empty when
// the trail holds none of them.
std::string DecidingLine(const CommandTrail& trail);

}  // namespace quillex
