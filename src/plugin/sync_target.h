// One entry of the host's list of handheld databases and applications to
// synchronize. The record is shared with the CVDesktop host, so its fields
// keep their order and the host's 2-byte packing (the session state sits at
// byte 30 of the 32-bit form, right after a byte and a pad byte). On a 64-bit
// build the pointers are 8 bytes wide and the later offsets move with them.
// Members are packed: read and write them directly, never take their address.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)
struct SyncTarget {
  char** extraKeys;       // key names of extra address pairs ("VER", ...)
  char** extraValues;     // their values, index for index
  int32_t extraCount;     // used as a 16-bit count
  char* databaseName;
  char* applicationId;
  int32_t nextAnchor;     // seconds; this synchronization's time stamp
  int32_t lastAnchor;     // seconds; the last successful synchronization
  uint8_t completed;      // written at session end
  int32_t finalState;     // session state, written at configuration and end
  uint8_t syncMode;       // alert code 200-210 (100-110 while alerted)
  uint8_t sessionOwned;   // 1: created by the session, freed at its end
  uint8_t reserved[62];   // the host's own bytes, untouched by the plug-in
  SyncTarget* next;
};
#pragma pack(pop)

static_assert(offsetof(SyncTarget, extraValues) == sizeof(void*));
static_assert(offsetof(SyncTarget, extraCount) == 2 * sizeof(void*));
static_assert(offsetof(SyncTarget, databaseName) == 2 * sizeof(void*) + 4);
static_assert(offsetof(SyncTarget, nextAnchor) == 4 * sizeof(void*) + 4);
static_assert(offsetof(SyncTarget, completed) == 4 * sizeof(void*) + 12);
static_assert(offsetof(SyncTarget, finalState) == 4 * sizeof(void*) + 14);
static_assert(offsetof(SyncTarget, syncMode) == 4 * sizeof(void*) + 18);
static_assert(offsetof(SyncTarget, sessionOwned) == 4 * sizeof(void*) + 19);
static_assert(offsetof(SyncTarget, next) == 4 * sizeof(void*) + 82);
static_assert(sizeof(SyncTarget) == 5 * sizeof(void*) + 82);  // 102 bytes with 4-byte pointers
