#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/posix/process_watchers.h"
#include "platform/process.h"

extern char** environ;

namespace quillex::platform {

namespace {

int ExitCodeFromStatus(int status) {
  if (WIFEXITED(status)) return static_cast<std::int8_t>(WEXITSTATUS(status));
  return -1;  // killed by a signal
}

// Closes a descriptor once.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

using Clock = std::chrono::steady_clock;

// An owner that takes the output each second has it read on its take while the tool
// writes less than this between two takes; more, and the watcher reads as it comes. The
// pipe holds at least 64 KiB, so a tool below this pace never waits for a take.
constexpr std::size_t BusyOutput = 16 * 1024;
// How long the watcher reads for such an owner before it judges the pace: about one
// tick, with room for a tick that comes a little early.
constexpr std::chrono::milliseconds PaceSpan{750};
// While the output is left to the owner's takes, the watcher looks this often whether
// they still come, and reads again itself once none came for TakesOverdue: a tool
// must never wait on a full pipe for an owner that stopped taking.
constexpr int TakesCheckMs = 5000;
constexpr std::chrono::seconds TakesOverdue{3};

// The child, its output pipe and the thread that watches both. The watcher blocks in
// one poll on the pipe, the process descriptor and a wake pipe of ours, so it wakes only
// when the tool writes, ends, or we call; it never reaps, so waitpid stays ours. For an
// owner that takes the output each second, a slow tool's pipe is left out of the poll
// and read on the take: one wake-up a line fewer. The watcher's thread is one kept for
// the next tool once this one's watch is over (process_watchers.h).
class PosixChild final : public ChildProcess {
 public:
  PosixChild(pid_t pid, bool ownGroup, int outputFd, int inputFd, ActivityCallback onActivity)
      : pid_(pid), ownGroup_(ownGroup), output_(outputFd), onActivity_(std::move(onActivity)) {
    input_.Reset(inputFd);
#ifdef SYS_pidfd_open
    pidfd_.Reset(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
#endif
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
      wakeRead_.Reset(wake[0]);
      wakeWrite_.Reset(wake[1]);
    }
    pipeOpen_ = output_.Get() >= 0;
    paceSince_ = Clock::now();
    watching_ = true;
    RunOnWatcherThread([this] {
      Watch();
      // Said under the lock: once it is let go, this child may be gone.
      const std::lock_guard lock(mutex_);
      watching_ = false;
      watcherDone_.notify_all();
    });
  }

  ~PosixChild() override {
    {
      std::unique_lock lock(mutex_);
      leaving_ = true;
      WakeWatcher();
      watcherDone_.wait(lock, [this] { return !watching_; });
    }
    // A program still running is left alone; it is reaped by whoever waits last. If we
    // never saw its end, it becomes a zombie of ours until the program exits.
  }

  WaitResult WaitFor(std::chrono::milliseconds timeout) override {
    if (done_) return last_;
    {
      // The watcher sees the end first and drains the pipe before it says so, so the
      // output is complete once this returns Exited. A zero timeout only looks.
      std::unique_lock lock(mutex_);
      if (timeout.count() > 0) watcherDone_.wait_for(lock, timeout, [this] { return ended_; });
      if (!ended_) return {WaitState::Running, 0};
    }
    return Reap();
  }

  std::string TakeOutput() override {
    std::lock_guard lock(mutex_);
    if (takenEachSecond_ && !ended_) {
      const Clock::time_point now = Clock::now();
      lastTake_ = now;
      if (!watchPipe_) {
        // Ours to read; a tool that wrote this much since the last take is read as it
        // writes again.
        if (ReadAvailable() >= BusyOutput) {
          watchPipe_ = true;
          paceSince_ = now;
          readSincePace_ = 0;
          WakeWatcher();
        }
      } else if (now - paceSince_ >= PaceSpan) {
        // The watcher drops the pipe from its poll when it next wakes.
        if (readSincePace_ < BusyOutput) watchPipe_ = false;
        paceSince_ = now;
        readSincePace_ = 0;
      }
    }
    return pending_.Take();
  }

  bool OutputDropped() override {
    std::lock_guard lock(mutex_);
    return pending_.Truncated();
  }

  void OutputTakenEachSecond() override {
    std::lock_guard lock(mutex_);
    takenEachSecond_ = true;
    lastTake_ = Clock::now();
  }

  bool WriteInput(std::string_view bytes) override {
    if (input_.Get() < 0) return false;
    // A tool that closed its input must not end us with SIGPIPE: the signal is held for
    // this thread while we write, and one the write raised is taken before it is let go.
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    bool ok = true;
    while (!bytes.empty()) {
      const ssize_t count = ::write(input_.Get(), bytes.data(), bytes.size());
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) {
        ok = false;
        if (errno == EPIPE) {
          const timespec none{};
          while (::sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
          }
        }
        break;
      }
      bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ok;
  }

  void CloseInput() override { input_.Reset(); }

  void Terminate() override { Signal(SIGTERM); }
  void Kill() override { Signal(SIGKILL); }

 private:
  void Signal(int signal) {
    if (done_) return;  // the group may be gone and its number reused
    // The group is the child's own (set at spawn), so this reaches what it started; the
    // child itself is signalled too in case it left its group.
    if (ownGroup_) ::kill(-pid_, signal);
    ::kill(pid_, signal);
  }

  WaitResult Reap() {
    int status = 0;
    pid_t rc;
    do {
      rc = ::waitpid(pid_, &status, 0);
    } while (rc < 0 && errno == EINTR);
    done_ = true;
    input_.Reset();
    last_ = rc == pid_ ? WaitResult{WaitState::Exited, ExitCodeFromStatus(status)}
                       : WaitResult{WaitState::Failed, 0};
    return last_;
  }

  // Reads what the pipe holds now; mutex_ is held, so the watcher and the owner never
  // read at once and the bytes keep their order. Returns how many were read; the pipe
  // counts as closed after its end or an error.
  std::size_t ReadAvailable() {
    std::size_t total = 0;
    char buffer[65536];
    while (pipeOpen_) {
      const ssize_t count = ::read(output_.Get(), buffer, sizeof buffer);
      if (count > 0) {
        pending_.Append(std::string_view(buffer, static_cast<std::size_t>(count)));
        total += static_cast<std::size_t>(count);
        if (static_cast<std::size_t>(count) < sizeof buffer) break;
        continue;
      }
      if (count < 0 && errno == EINTR) continue;
      if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) pipeOpen_ = false;
      break;
    }
    readSincePace_ += total;
    return total;
  }

  void WakeWatcher() {
    if (wakeWrite_.Get() < 0) return;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite_.Get(), &byte, 1);
  }

  bool Exited() {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
    return info.si_pid == pid_;
  }

  void Notify(ToolActivity activity) {
    if (onActivity_) onActivity_(activity);
  }

  void Watch() {
    bool exited = false;
    while (!exited) {
      bool watchPipe;
      {
        std::lock_guard lock(mutex_);
        if (leaving_) return;
        watchPipe = pipeOpen_ && watchPipe_;
      }
      pollfd entries[3] = {{wakeRead_.Get(), POLLIN, 0}, {pidfd_.Get(), POLLIN, 0},
                           {watchPipe ? output_.Get() : -1, POLLIN, 0}};
      // Without a process descriptor (an old kernel) or a wake pipe, the end and our
      // going away are checked twice a second.
      int timeout = pidfd_.Get() >= 0 && wakeRead_.Get() >= 0 ? -1 : 500;
      if (!watchPipe && (timeout < 0 || timeout > TakesCheckMs)) timeout = TakesCheckMs;
      const int rc = ::poll(entries, 3, timeout);
      if (rc < 0 && errno != EINTR) break;
      if (entries[0].revents != 0) {
        char bytes[64];
        while (::read(wakeRead_.Get(), bytes, sizeof bytes) > 0) {
        }
      }
      bool active = false;
      {
        std::lock_guard lock(mutex_);
        if (leaving_) return;
        if (entries[2].revents != 0) active = ReadAvailable() > 0 || !pipeOpen_;
        if (!watchPipe_ && Clock::now() - lastTake_ >= TakesOverdue) {
          // The owner stopped taking: read as the tool writes from now on.
          takenEachSecond_ = false;
          watchPipe_ = true;
        }
      }
      if (entries[1].revents != 0 || (pidfd_.Get() < 0 && Exited())) exited = true;
      if (active && !exited) Notify(ToolActivity::Output);
    }
    {
      // What the tool wrote just before it ended is still in the pipe; a program it left
      // running may keep the pipe open, so take what is there and stop reading.
      std::lock_guard lock(mutex_);
      ReadAvailable();
      pipeOpen_ = false;
      ended_ = true;
    }
    watcherDone_.notify_all();
    Notify(ToolActivity::Ended);
  }

  pid_t pid_;
  bool ownGroup_;
  Fd output_;
  Fd input_;  // our end of the tool's input pipe, if it has one
  Fd pidfd_;
  Fd wakeRead_;
  Fd wakeWrite_;
  ActivityCallback onActivity_;

  std::mutex mutex_;
  std::condition_variable watcherDone_;
  OutputTail pending_;
  bool pipeOpen_ = false;
  bool ended_ = false;
  bool leaving_ = false;
  // The owner takes the output each second; the pace of the output decides who reads it.
  bool takenEachSecond_ = false;
  bool watchPipe_ = true;  // the watcher reads the pipe as the tool writes
  Clock::time_point paceSince_;
  std::size_t readSincePace_ = 0;
  Clock::time_point lastTake_;
  bool watching_ = false;  // Watch runs on a watcher thread

  // Used by the owning thread only.
  bool done_ = false;
  WaitResult last_;
};

// The descriptors tools inherit (KeptInTools): few, and changed only when a lock is
// taken or let go.
std::mutex keptMutex;
std::vector<int> keptDescriptors;

std::vector<int> KeptDescriptors() {
  const std::lock_guard lock(keptMutex);
  return keptDescriptors;
}

struct ChildSetup {
  const char* program = nullptr;
  char** argv = nullptr;
  const char* directory = nullptr;
  ToolInput input = ToolInput::Null;
  int inputFd = -1;
  int outputFd = -1;
  int* failure = nullptr;  // ours: the child leaves its errno here when it cannot start
  bool ownGroup = true;
  pid_t parent = 0;
  std::vector<int> kept;
};

[[noreturn]] void ChildFailed(const ChildSetup& setup) {
  *setup.failure = errno != 0 ? errno : ECHILD;
  ::_exit(127);
}

// The child's side of the start, between vfork and exec: it runs on our memory and our
// stack until exec, so only async-signal-safe calls that change nothing of ours.
[[noreturn]] void RunChild(const ChildSetup& setup) {
  if (setup.ownGroup && ::setpgid(0, 0) != 0) ChildFailed(setup);
  // Ended when we end, however we end; a parent already gone by now is no parent.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ChildFailed(setup);
  if (::getppid() != setup.parent) ::_exit(127);
  // Our default signal dispositions and no blocked signal, so that a tool started from a
  // shell that ignores SIGTERM (or from a thread that holds SIGPIPE) can be stopped. A
  // signal we catch goes back to its default before any signal is let in, so that no
  // handler of ours runs in the child (exec would reset it anyway); the child's table of
  // handlers is its own, ours is untouched.
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP) continue;
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) continue;
    const bool caught = (current.sa_flags & SA_SIGINFO) != 0 ||
                        (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN);
    if (caught) ::sigaction(signal, &defaults, nullptr);
  }
  for (const int signal : {SIGTERM, SIGINT, SIGPIPE, SIGHUP, SIGQUIT}) ::sigaction(signal, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  if (setup.input == ToolInput::Null) {
    const int null = ::open("/dev/null", O_RDONLY);
    if (null < 0 || ::dup2(null, STDIN_FILENO) < 0) ChildFailed(setup);
    if (null != STDIN_FILENO) ::close(null);
  } else if (setup.input == ToolInput::Pipe) {
    if (::dup2(setup.inputFd, STDIN_FILENO) < 0) ChildFailed(setup);
  }
  if (::dup2(setup.outputFd, STDOUT_FILENO) < 0 || ::dup2(setup.outputFd, STDERR_FILENO) < 0) ChildFailed(setup);
  if (setup.directory != nullptr && ::chdir(setup.directory) != 0) ChildFailed(setup);
  for (const int fd : setup.kept) ::fcntl(fd, F_SETFD, 0);
  ::execve(setup.program, setup.argv, environ);
  ChildFailed(setup);
}

// Starts the child with vfork: nothing of our memory is copied (a fork copies the page
// tables of every thread's memory and then pays a fault for each page we write), and we
// wait only until the child has exec'd or failed. Every signal is held meanwhile, so none
// of our handlers can run on the child's side; the child lets them in once its handlers
// are the defaults. Kept out of line so that nothing of the caller's frame is shared.
[[gnu::noinline]] pid_t StartChild(const ChildSetup& setup) {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t pid = ::vfork();
  if (pid == 0) RunChild(setup);  // never returns
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return pid;
}

}  // namespace

std::unique_ptr<ChildProcess> StartProcess(const std::filesystem::path& program,
                                           const std::string& argumentText,
                                           const std::filesystem::path& workingDirectory,
                                           ActivityCallback onActivity, ToolInput input) {
  std::vector<std::string> words = SplitArgumentText(argumentText);
  std::string programText = program.string();
  std::vector<char*> argv;
  argv.push_back(programText.data());
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return nullptr;
  Fd readEnd(pipeEnds[0]);
  Fd writeEnd(pipeEnds[1]);
  // The tool's input: the read end is the child's, the write end stays ours.
  Fd inputRead;
  Fd inputWrite;
  if (input == ToolInput::Pipe) {
    int inputEnds[2];
    if (::pipe2(inputEnds, O_CLOEXEC) != 0) return nullptr;
    inputRead.Reset(inputEnds[0]);
    inputWrite.Reset(inputEnds[1]);
  }

  // A group of its own, so that Stop reaches the tool's children; but a tool that reads
  // our terminal stays in our group, which is the terminal's foreground group: a
  // background group that reads it is stopped.
  const bool ownGroup = input != ToolInput::Inherit;
  // A relative program path is taken from the working directory the child gets, not
  // from ours, so resolve it here.
  std::filesystem::path resolved = program;
  if (program.is_relative() && !workingDirectory.empty()) resolved = workingDirectory / program;

  // Everything the child needs is made here: between vfork and exec it may only make
  // calls that are safe in a threaded program and touch nothing of ours.
  ChildSetup setup;
  setup.program = resolved.c_str();
  setup.argv = argv.data();
  setup.directory = workingDirectory.empty() ? nullptr : workingDirectory.c_str();
  setup.input = input;
  setup.inputFd = inputRead.Get();
  setup.outputFd = writeEnd.Get();
  setup.ownGroup = ownGroup;
  setup.parent = ::getpid();
  setup.kept = KeptDescriptors();
  // We go on once the child has exec'd (its group made, so a Stop that comes at once
  // reaches it) or has left why it could not (an errno) in our memory, which it shares
  // until then.
  int failure = 0;
  setup.failure = &failure;
  const pid_t pid = StartChild(setup);
  if (pid < 0) return nullptr;
  if (failure != 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return nullptr;
  }

  // Only the child holds the write end now, so its end (and its children's) closes the pipe.
  writeEnd.Reset();
  inputRead.Reset();
  const int flags = ::fcntl(readEnd.Get(), F_GETFL);
  ::fcntl(readEnd.Get(), F_SETFL, flags | O_NONBLOCK);
  // A tool that does not read leaves the pipe full; an answer must never block us.
  if (inputWrite.Get() >= 0) ::fcntl(inputWrite.Get(), F_SETFL, ::fcntl(inputWrite.Get(), F_GETFL) | O_NONBLOCK);
  return std::make_unique<PosixChild>(pid, ownGroup, readEnd.Release(), inputWrite.Release(), std::move(onActivity));
}

KeptInTools::KeptInTools(std::intptr_t handle) : handle_(handle) {
  if (handle_ < 0) return;
  const std::lock_guard lock(keptMutex);
  keptDescriptors.push_back(static_cast<int>(handle_));
}

KeptInTools::~KeptInTools() {
  if (handle_ < 0) return;
  const std::lock_guard lock(keptMutex);
  const auto found = std::find(keptDescriptors.begin(), keptDescriptors.end(), static_cast<int>(handle_));
  if (found != keptDescriptors.end()) keptDescriptors.erase(found);
}

}  // namespace quillex::platform
