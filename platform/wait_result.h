// Outcome of a wait on a thread or an event.
#pragma once

namespace platform {

enum class WaitResult {
  Done,      // the thread ended / the event was signalled
  TimedOut,  // the stated limit passed first
  Failed,    // no such thread or event
};

}  // namespace platform
