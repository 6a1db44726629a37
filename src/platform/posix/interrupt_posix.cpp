/*
 * Turns SIGINT into calls of a callback on an ordinary thread. The handler writes one byte to a
 * pipe whose descriptor is process-wide, and a watcher thread polls that pipe and hands the
 * callback a running press count. The destructor restores the earlier SIGINT action, wakes the
 * thread through a second pipe and joins it before the descriptors close.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/interrupt.h"

namespace quillex::platform {

namespace {

// The handler may only write: the byte wakes the watch's thread.
volatile sig_atomic_t interruptFd = -1;

void OnInterrupt(int) {
  // The write may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  const char byte = 1;
  if (interruptFd >= 0) {
    [[maybe_unused]] const ssize_t written = ::write(interruptFd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

struct InterruptWatch::State {
  int signalPipe[2] = {-1, -1};
  int quitPipe[2] = {-1, -1};
  struct sigaction previous {};
  std::thread watcher;
};

InterruptWatch::InterruptWatch(std::function<void(int)> onInterrupt) : state_(std::make_unique<State>()) {
  State& state = *state_;
  if (::pipe2(state.signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  if (::pipe2(state.quitPipe, O_CLOEXEC) != 0) return;
  interruptFd = state.signalPipe[1];
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, &state.previous);
  state.watcher = std::thread([&state, onInterrupt = std::move(onInterrupt)] {
    int presses = 0;
    for (;;) {
      pollfd entries[2] = {{state.signalPipe[0], POLLIN, 0}, {state.quitPipe[0], POLLIN, 0}};
      if (::poll(entries, 2, -1) < 0 && errno != EINTR) return;
      if (entries[1].revents != 0) return;
      char bytes[16];
      ssize_t count;
      // The read end does not block, so this empties the pipe and returns to poll.
      while ((count = ::read(state.signalPipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) onInterrupt(++presses);
      }
    }
  });
}

InterruptWatch::~InterruptWatch() {
  State& state = *state_;
  // Without a thread the constructor returned early and no handler was installed, so there is none
  // to undo.
  if (state.watcher.joinable()) {
    ::sigaction(SIGINT, &state.previous, nullptr);
    interruptFd = -1;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(state.quitPipe[1], &byte, 1);
    state.watcher.join();
  }
  for (int* ends : {state.signalPipe, state.quitPipe}) {
    for (int i = 0; i < 2; ++i) {
      if (ends[i] >= 0) ::close(ends[i]);
    }
  }
}

}  // namespace quillex::platform
