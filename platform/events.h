// Named auto-reset events of the Windows stand-in, shared by the threads of
// one process. A signal releases exactly one waiter; with nobody waiting it is
// kept until the next wait takes it.
#pragma once
#include <cstdint>

#include "platform/clock.h"
#include "platform/wait_result.h"

namespace platform {

struct EventRecord;
using EventHandle = EventRecord*;  // null: no event

// Creates the event of that name, unsignalled or signalled as asked, or opens
// it when it exists already (its state is then left as it is). A null or
// empty name makes an unnamed event. Null when memory runs out.
EventHandle EventCreate(const char* name, bool initiallySignalled);

// Opens an existing event by name; null when no open handle names it.
EventHandle EventOpen(const char* name);

void EventSignal(EventHandle event);

// Waits for a signal and takes it, at most statedMs (kWaitForever: no limit).
WaitResult EventWait(EventHandle event, uint32_t statedMs);

// Releases the handle; the event goes away with its last handle.
void EventClose(EventHandle event);

}  // namespace platform
