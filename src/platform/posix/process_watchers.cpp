#include "platform/posix/process_watchers.h"

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quillex::platform {

namespace {

// How long a watcher with nothing to watch waits for the next tool before it ends.
constexpr std::chrono::seconds IdleLinger{20};

class WatcherThreads {
 public:
  void Run(std::function<void()> watch) {
    std::unique_lock lock(mutex_);
    watches_.push_back(std::move(watch));
    // Every waiting watch has a waiting thread of its own, so none waits for another
    // tool's end.
    if (watches_.size() <= idle_) {
      changed_.notify_one();
      return;
    }
    lock.unlock();
    // A watcher never takes a signal meant for the program: it is born with all held.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    std::thread([this] { Serve(); }).detach();
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }

 private:
  void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      // The first watch is the one this thread was started for, when no idle one took it.
      if (watches_.empty()) {
        ++idle_;
        const bool more = changed_.wait_for(lock, IdleLinger, [this] { return !watches_.empty(); });
        --idle_;
        if (!more) return;
      }
      std::function<void()> watch = std::move(watches_.front());
      watches_.pop_front();
      lock.unlock();
      watch();
      watch = nullptr;  // what it holds goes before the thread waits again
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> watches_;
  std::size_t idle_ = 0;  // threads waiting for a watch
};

}  // namespace

void RunOnWatcherThread(std::function<void()> watch) {
  // Never destroyed: an idle watcher may still wait on it while the program ends.
  static auto* threads = new WatcherThreads;
  threads->Run(std::move(watch));
}

}  // namespace quillex::platform
