#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <thread>

#include "platform/process.h"

extern char** environ;

namespace quillex::platform {

namespace {

int ExitCodeFromStatus(int status) {
  if (WIFEXITED(status)) return static_cast<std::int8_t>(WEXITSTATUS(status));
  return -1;  // killed by a signal
}

class PosixChild final : public ChildProcess {
 public:
  explicit PosixChild(pid_t pid) : pid_(pid) {
#ifdef SYS_pidfd_open
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
#endif
  }

  ~PosixChild() override {
    if (pidfd_ >= 0) ::close(pidfd_);
    // A program still running is left alone; it is reaped by whoever waits last. If we
    // never saw its end, it becomes a zombie of ours until the program exits.
  }

  WaitResult WaitFor(std::chrono::milliseconds timeout) override {
    if (done_) return last_;
    WaitResult result = Reap();
    if (result.state != WaitState::Running) return result;

    if (pidfd_ >= 0) {
      pollfd entry{pidfd_, POLLIN, 0};
      int rc;
      do {
        rc = ::poll(&entry, 1, static_cast<int>(timeout.count()));
      } while (rc < 0 && errno == EINTR);
    } else {
      // No process descriptor on this kernel: sleep in short steps instead.
      std::this_thread::sleep_for(std::min(timeout, std::chrono::milliseconds(10)));
    }
    return Reap();
  }

 private:
  WaitResult Reap() {
    int status = 0;
    pid_t rc;
    do {
      rc = ::waitpid(pid_, &status, WNOHANG);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0) return {WaitState::Running, 0};
    done_ = true;
    last_ = rc == pid_ ? WaitResult{WaitState::Exited, ExitCodeFromStatus(status)}
                       : WaitResult{WaitState::Failed, 0};
    return last_;
  }

  pid_t pid_;
  int pidfd_ = -1;
  bool done_ = false;
  WaitResult last_;
};

}  // namespace

std::unique_ptr<ChildProcess> StartProcess(const std::filesystem::path& program,
                                           const std::string& argumentText,
                                           const std::filesystem::path& workingDirectory) {
  std::vector<std::string> words = SplitArgumentText(argumentText);
  std::string programText = program.string();
  std::vector<char*> argv;
  argv.push_back(programText.data());
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) return nullptr;
  if (!workingDirectory.empty() &&
      ::posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str()) != 0) {
    ::posix_spawn_file_actions_destroy(&actions);
    return nullptr;
  }
  // A relative program path is taken from the working directory the child gets, not
  // from ours, so resolve it here.
  std::filesystem::path resolved = program;
  if (program.is_relative() && !workingDirectory.empty()) resolved = workingDirectory / program;

  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, resolved.c_str(), &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return nullptr;
  return std::make_unique<PosixChild>(pid);
}

}  // namespace quillex::platform
