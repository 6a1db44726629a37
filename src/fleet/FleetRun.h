// A fleet Download with several workers: the unchanged Download command run for many
// targets side by side, each worker on a thread of its own, in a work copy of its own
// (see WorkCopy.h), with its own AppContext, so every target starts clean. Both front
// ends use it: they pass the targets and the run's settings, read the events, and may
// ask it to stop. Job records go to the main folder's Reports, one per target.
//
// A worker's Ui answers for the person: the hardware question with the answer given
// for the whole run before it started (and says so in the target's log), boxes become
// events, and Stop ends the tools that run. Nobody can answer a tool, so the tools read
// the null device. The whole run holds the main folder's lock, and a lock of its own in
// its copies' folder, so that a run sharing Reports never removes a live run's copies;
// the tools inherit both, so neither is let go while a killed run's tool still works.
//
// Two ways to stop: StopStarting lets the running targets finish and starts no more;
// Stop ends the running tools now (those targets are then "stopped", as a single
// Download's Stop Tool records it). Targets never started end "not run".
#pragma once

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/CommandOutcome.h"
#include "core/Mac.h"
#include "core/Ports.h"
#include "jobs/JobRecord.h"

namespace quillex {

class FolderLock;
class FleetRunLock;

// How many workers a run may have at most; asking for none means one per target up to it.
inline constexpr int FleetWorkerCap = 32;

// The number of workers a run of `targets` targets gets when `asked` were asked for (0
// or less: one per target); never more than the targets or the cap.
int FleetWorkers(int asked, std::size_t targets);

struct FleetSettings {
  std::filesystem::path appDir;  // the main folder
  std::string currentIp;         // the interface's address, passed to every tool
  std::string interfaceName;     // as the interface list shows it, for the records
  FrontEnd frontEnd = FrontEnd::Window;
  int workers = 1;
  // The answer to every hardware mismatch of the run, chosen before it starts.
  bool goOnAfterMismatch = false;
  // Ask each target's version before its Download, for the record and the summary. Off,
  // a worker runs exactly the Download's tools, as a single Download does.
  bool queryVersionFirst = false;
  // How many more times a target whose Download failed is tried at once (each try has
  // its own record). A stopped or refused target is not tried again.
  int retries = 0;
  // How much captured tool output the run keeps in all (see FleetLogLineCap below).
  std::size_t toolOutputBudget = 64 * 1024 * 1024;
};

enum class FleetState { Waiting, Running, Done, NotRun };

// One target's row: what the front ends show and the summary lists.
struct FleetTargetResult {
  Mac mac;
  FleetState state = FleetState::Waiting;
  Verdict verdict = Verdict::Failed;
  std::string versionBefore;
  std::string versionAfter;
  std::string decidedBy;
  std::string step;  // the tool running now, or the last one
  double seconds = 0;
  int tries = 0;                        // Downloads started for the target in this run
  std::vector<ToolRunRecord> toolRuns;  // every tool the target's worker ran for it
  JobRecord record;                     // as written (Done only)
  // What its details show: the log lines of its last try in order (at most
  // FleetLogLineCap; linesDropped when more came), and the box it ended with, with the
  // reason the command gave and the text behind the box's Show Details.
  std::vector<std::string> lines;
  bool linesDropped = false;
  std::string boxCaption;
  std::string boxText;
  BoxIcon boxIcon = BoxIcon::None;
  std::string reason;
  std::string details;
};

// Bounds on what a run keeps in memory: a target's log lines, and the captured output
// of all its tool runs together (FleetSettings::toolOutputBudget). A run past the output
// budget keeps only the tail of each further tool run (ToolOutputTailPastBudget bytes),
// never nothing.
inline constexpr std::size_t FleetLogLineCap = 2000;
inline constexpr std::size_t ToolOutputTailPastBudget = 16 * 1024;

struct FleetEvent {
  enum class Kind {
    Started,   // the target's worker took it
    Line,      // a log line (text)
    Box,       // a box the command showed: caption, text, icon, reason
    RunBox,    // a box of the run itself, before any target (target 0): caption, text, icon
    Question,  // the hardware question: caption, text, and the run's answer (yes)
    Tool,      // a tool started (text: its name)
    Progress,  // the running tool's latest output line (text) and its percentage
    Output,    // what the running tool wrote (text: the bytes)
    Finished,  // the target is done (or will not run: NotRun)
    RunEnded,  // every worker is done and the copies are gone; target is 0
  };
  Kind kind = Kind::Line;
  std::size_t target = 0;  // index into the run's targets
  std::string text;
  std::string caption;
  BoxIcon icon = BoxIcon::None;
  std::string reason;  // Box: why, where the box does not say it
  std::optional<int> percent;
  bool yes = false;
  std::optional<std::string> warning;  // Finished: the record could not be written

  static FleetEvent Make(Kind kind, std::size_t target, std::string text) {
    FleetEvent event;
    event.kind = kind;
    event.target = target;
    event.text = std::move(text);
    return event;
  }
};

// How many of a run's targets are in each state, and of those done, how many ended
// with each verdict: a summary's figures, without copying the rows.
struct FleetTally {
  std::size_t targets = 0;
  std::size_t running = 0;
  std::size_t notRun = 0;
  std::size_t done = 0;
  std::size_t ok = 0;
  std::size_t failed = 0;
  std::size_t refused = 0;
  std::size_t stopped = 0;
};

class FleetRun {
 public:
  // Called on the workers' threads, one event at a time.
  using EventHandler = std::function<void(const FleetEvent&)>;

  FleetRun(FleetSettings settings, std::vector<Mac> targets, EventHandler onEvent);
  // Stops what still runs and waits for it.
  ~FleetRun();
  FleetRun(const FleetRun&) = delete;
  FleetRun& operator=(const FleetRun&) = delete;

  // Takes the main folder's lock, removes what dead runs left, makes the stored
  // parameter file as a single Download would when the folder has none yet (its box
  // comes as a RunBox event), and starts the workers. nullopt when started; otherwise
  // why not (another program has the folder, the parameter file or a work copy could
  // not be made), and nothing ran.
  std::optional<std::string> Start();
  // What is known of why a refused start was refused (a file's "not a regular file", say);
  // empty when the refusal says it all.
  const std::string& StartReason() const { return startReason_; }

  // Ends every running tool (each target then fails through its own path) and starts
  // no further target. Any thread.
  void Stop();
  bool StopRequested() const;
  // Starts no further target; those that run finish as usual. Any thread.
  void StopStarting();
  bool StartingStopped() const;
  // While held, no further target starts (a question about stopping stands open); let go,
  // the run goes on as before. Any thread.
  void HoldStarting(bool hold);

  // Blocks until the run has ended (copies removed, lock let go).
  void Wait();
  bool Ended() const;

  // A snapshot of every target's row.
  std::vector<FleetTargetResult> Results() const;
  // A snapshot of one target's row (`index` in the targets' order): an event's handler
  // takes its own target's, not every target's tool runs.
  FleetTargetResult Result(std::size_t index) const;
  // The row's version before its Download (empty until read), and the run's figures;
  // for what is shown while the run goes on.
  std::string VersionBefore(std::size_t index) const;
  FleetTally Tally() const;
  const std::vector<Mac>& Targets() const { return targets_; }
  int Workers() const { return workers_; }
  // Where this run's copies are (gone once the run ended).
  const std::filesystem::path& CopiesFolder() const { return runFolder_; }

 private:
  class WorkerUi;
  void Work(int worker);
  void RunTarget(WorkerUi& ui, const std::filesystem::path& copy, std::size_t index);
  bool TryAgain(std::size_t index) const;  // mutex_ held
  std::optional<std::string> PrepareStoredParameters();
  void Emit(FleetEvent event);
  void Finish();

  FleetSettings settings_;
  std::vector<Mac> targets_;
  EventHandler onEvent_;
  int workers_ = 1;
  std::filesystem::path runFolder_;
  std::unique_ptr<FolderLock> lock_;
  std::unique_ptr<FleetRunLock> runLock_;
  std::string startReason_;

  mutable std::mutex mutex_;  // everything below, and the job log
  std::condition_variable changed_;
  std::vector<FleetTargetResult> results_;
  std::size_t next_ = 0;
  int running_ = 0;
  bool stop_ = false;
  bool noMore_ = false;
  bool hold_ = false;
  bool ended_ = false;
  std::vector<WorkerUi*> active_;
  std::vector<std::thread> threads_;
  std::mutex eventMutex_;  // one event at a time
  std::unique_ptr<class JobLog> jobs_;
  std::size_t toolOutputKept_ = 0;  // guarded by mutex_
};

}  // namespace quillex
