// Message queues, one per thread: getting, dispatching, sending across
// threads, posting, quitting, and periodic timers.
#pragma once
#include "platform/ui/types.h"

namespace platform::ui {

// Waits for the next message of the calling thread. Messages sent from other
// threads are handled while waiting. Returns 1 for a message, 0 for WM_QUIT
// (the exit code is in wParam), -1 when message is null.
int GetMessage(Message* message);

// Key messages: posts WM_CHAR for a letter or digit key. True for key messages.
bool TranslateMessage(const Message* message);

// Hands the message to its window; returns what the window returned.
LResult DispatchMessage(const Message* message);

// Calls the window with the message and returns its answer. From another
// thread the message waits in the owner's queue, and the call returns only
// after the owner handled it (handling messages sent to the calling thread
// meanwhile). Returns 0 at once when the window does not exist, and 0 when
// the window is destroyed or its thread ends before the message is handled.
LResult SendMessage(Window window, std::uint32_t message, WParam wParam, LParam lParam);

// Queues the message for the window's thread (window 0: the calling thread)
// and returns at once; false when the window does not exist.
bool PostMessage(Window window, std::uint32_t message, WParam wParam, LParam lParam);

// The calling thread's GetMessage returns 0 once its posted messages are done.
void PostQuitMessage(int exitCode);

// Starts or restarts timer `id` (non-zero) of the window: WM_TIMER with the
// id arrives about every `milliseconds` (at least 10) of the platform clock;
// under its instant clock timers fire as soon as the thread is idle, still in
// the order of their due times. Returns the id, or 0 when the window does not
// exist or the id is 0.
WParam SetTimer(Window window, WParam id, unsigned milliseconds);
bool KillTimer(Window window, WParam id);

}  // namespace platform::ui
