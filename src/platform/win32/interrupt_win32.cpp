#include <windows.h>

#include <mutex>

#include "platform/interrupt.h"

namespace quillex::platform {

namespace {

// The system calls the handler on a thread of its own; one watch at a time holds it.
std::mutex watchMutex;
std::function<void(int)>* activeHandler = nullptr;
int presses = 0;

BOOL WINAPI OnControl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  const std::lock_guard lock(watchMutex);
  if (activeHandler == nullptr) return FALSE;
  (*activeHandler)(++presses);
  return TRUE;
}

}  // namespace

struct InterruptWatch::State {
  std::function<void(int)> handler;
};

InterruptWatch::InterruptWatch(std::function<void(int)> onInterrupt) : state_(std::make_unique<State>()) {
  state_->handler = std::move(onInterrupt);
  {
    const std::lock_guard lock(watchMutex);
    activeHandler = &state_->handler;
    presses = 0;
  }
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

InterruptWatch::~InterruptWatch() {
  ::SetConsoleCtrlHandler(OnControl, FALSE);
  const std::lock_guard lock(watchMutex);
  activeHandler = nullptr;
}

}  // namespace quillex::platform
