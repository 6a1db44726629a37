// HandlerGuard: the one guard every handler of a window runs behind. An exception that
// escapes the handler is shown by the application's exception display and the event loop
// goes on; Qt must never see an exception leave a slot, an event filter or a timer.
//
// Each window owns one guard for its own handlers. Handlers are run by name, so that a
// handler that runs by itself again and again (the status timer) can report a lasting
// fault once instead of once a second, and so that tests can make any handler throw.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

class QWidget;

namespace quillex {

class HandlerGuard {
 public:
  // `owner` is the window the exception display belongs to; it must outlive the guard.
  explicit HandlerGuard(QWidget* owner) : owner_(owner) {}

  // Runs `handler`; true when it returned normally, false when the exception display
  // showed what escaped it.
  bool Run(const std::string& name, const std::function<void()>& handler);

  // For a handler that runs again by itself (a timer tick): a failure is shown once and
  // then only after a run of the same handler went through. Without this a lasting fault
  // would open a box every tick, one on top of the other while the first is still open.
  bool RunRepeating(const std::string& name, const std::function<void()>& handler);

  // A slot for connect(): `handler` run behind this guard. The guard must outlive the
  // connection (the window owns both).
  template <class Handler>
  auto Slot(std::string name, Handler handler) {
    return [this, name = std::move(name), handler = std::move(handler)] { Run(name, handler); };
  }

  // Called with the handler's name just before the handler runs, inside the guard. Empty
  // in the program; tests set it to make a chosen handler throw.
  std::function<void(std::string_view name)> onEnter;

 private:
  bool Guarded(const std::string& name, const std::function<void()>& handler, bool repeating);

  QWidget* owner_;
  std::set<std::string, std::less<>> failing_;  // repeating handlers whose fault is shown
};

}  // namespace quillex
