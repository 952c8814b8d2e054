#include "platform/clock.h"
#include "session/sync_session.h"

// A static object rather than a heap block: the slot lives as long as the
// library and needs no release when the host unloads it.
SyncSession* SessionSlot() {
  static SyncSession slot{};
  return &slot;
}

uint32_t SessionTimeStamp() { return static_cast<uint32_t>(platform::ClockLocalSeconds()); }
