// The threads that watch running tools (see process_posix.cpp), kept for the next tool
// once their tool has ended: a thread started for every tool (its stack mapped, its
// first pages and its allocator's arena faulted in, then all of it let go) costs more
// than the whole watch of a short tool, and a fleet runs hundreds of them.
#pragma once

#include <functional>

namespace quillex::platform {

// Runs `watch` on a thread of its own at once: an idle watcher thread if there is one,
// else a new one. A thread left idle for a while ends.
void RunOnWatcherThread(std::function<void()> watch);

}  // namespace quillex::platform
