/*
 * Both entry points go through Guarded, which turns what a handler throws into a shown message,
 * with failing_ muting a repeating handler that keeps failing.
 */
#include "app/HandlerGuard.h"

#include <QString>
#include <exception>

#include "app/ExceptionDisplay.h"

namespace quillex {

bool HandlerGuard::Run(const std::string& name, const std::function<void()>& handler) {
  return Guarded(name, handler, false);
}

bool HandlerGuard::RunRepeating(const std::string& name, const std::function<void()>& handler) {
  return Guarded(name, handler, true);
}

bool HandlerGuard::Guarded(const std::string& name, const std::function<void()>& handler, bool repeating) {
  QString message;
  try {
    if (onEnter) onEnter(name);
    handler();
    // A normal return forgets the fault, so the next one is shown again: fail, fail, pass, fail
    // opens two boxes.
    if (repeating) failing_.erase(name);
    return true;
  } catch (const std::exception& error) {
    message = QString::fromUtf8(error.what());
  } catch (...) {
    message = QStringLiteral("Unexpected error");
  }
  // Marked before the box opens: the timer goes on ticking inside it.
  if (repeating && !failing_.insert(name).second) return false;
  ShowExceptionDisplay(owner_, message);
  return false;
}

}  // namespace quillex
