// Signals that must not leave an installation half done.
//
// While a watch is alive, SIGINT, SIGTERM and SIGHUP only set a flag: the engine checks it
// between steps (and between pieces of a large file), stops, and the caller rolls the
// installation back, then ends the process with the same signal (EndWithInterrupt).
// SIGKILL cannot be caught: the journal covers it at the next run.
#pragma once

namespace aqx {

class InterruptWatch {
  public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;
};

// The signal that arrived while a watch was alive, or 0.
int InterruptSignal();

// When a signal was caught: ends the process as that signal would have (its default
// action), so the parent sees how it ended. Returns when there was none.
void EndWithInterrupt();

}  // namespace aqx
