// Internal: keeps what the program writes to the terminal while dialogs own
// the screen, so it can be shown behind them and put on the normal screen
// afterwards. Every call is async-signal-safe (fixed buffer, plain system
// calls); callers other than signal handlers serialise them.
#pragma once
#include <cstddef>
#include <string>

namespace platform::ui::detail {

// Sends the program's stdout (and stderr when it is a terminal) into a pipe;
// false when that is not possible (output then goes on as before).
bool CaptureStart();
// The pipe to watch for output, or -1.
int CaptureFd();
// Takes what is waiting in the pipe.
void CaptureDrain();
// Puts stdout and stderr back, takes what is left, and writes everything
// kept to `terminal`.
void CaptureStop(int terminal);
// The last `lines` lines kept (not for signal handlers).
std::string CaptureTail(int lines);

}  // namespace platform::ui::detail
