// Ctrl+C at a console, counted instead of ending the program, for a command that stops
// in steps (the first press lets what runs finish, the second stops it). While a watch
// lives, an interrupt (SIGINT on POSIX, Ctrl+C or Ctrl+Break on Windows) calls its
// handler on a thread of the watch's own with the number of presses so far; the
// program's former handling comes back when the watch goes. One watch at a time.
#pragma once

#include <functional>
#include <memory>

namespace quillex::platform {

class InterruptWatch {
 public:
  explicit InterruptWatch(std::function<void(int presses)> onInterrupt);
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  struct State;  // per platform

 private:
  std::unique_ptr<State> state_;
};

}  // namespace quillex::platform
