// Threads of the Windows stand-in: start one on an entry function, wait for
// its end with a stated limit (through the clock), and release the handle.
#pragma once
#include <cstdint>

#include "platform/clock.h"
#include "platform/wait_result.h"

namespace platform {

struct ThreadRecord;
using ThreadHandle = ThreadRecord*;  // null: no thread

using ThreadEntry = void (*)(void* argument);

// Starts entry(argument) on a new thread; null when the thread cannot be made.
ThreadHandle ThreadStart(ThreadEntry entry, void* argument);

// Waits until the thread has returned from its entry, at most statedMs
// (kWaitForever: no limit).
WaitResult ThreadWait(ThreadHandle thread, uint32_t statedMs);

// Releases the handle (not while another call waits on it). A thread still
// running goes on to its end on its own.
void ThreadClose(ThreadHandle thread);

}  // namespace platform
