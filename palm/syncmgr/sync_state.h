// The Sync Manager's process-wide state: the attached handheld and the table
// of open databases. Every exported call holds the state's lock.
//
// Like a device's memory, a database is opened from its file the first time
// it is opened during a HotSync and then stays open: every handle to it, then
// and later, shares it (see HeldDatabase). A changed database is written back
// to its file in one atomic write when the handheld is detached at the end of
// the HotSync, so a HotSync cut off at any moment leaves every file as it was
// before or after.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "palm/handheld/handheld.h"
#include "palm/syncmgr/held_database.h"
#include "palm/syncmgr/syncmgr.h"

namespace palm::syncmgr {

constexpr size_t kMaxOpenDatabases = 16;

struct OpenDatabase {
  bool inUse = false;
  uint8_t mode = 0;
  std::shared_ptr<HeldDatabase> held;
};

// What the handheld's memory holds, measured from the profile and the folder
// whenever the folder changes, so that writes need not look at the disk.
struct MemoryFigures {
  uint32_t memorySize = 0;
  uint64_t storedBytes = 0;  // what the database files take
};

struct SyncState {
  std::mutex lock;
  std::unique_ptr<Handheld> handheld;
  std::array<OpenDatabase, kMaxOpenDatabases> open;  // handle = index + 1
  std::vector<DatabaseEntry> search;                 // snapshot of the running search
  std::map<std::string, std::shared_ptr<HeldDatabase>> held;  // by name
  MemoryFigures memory;
};

SyncState& State();
int32_t ToSyncError(HandheldError error);
// The open database behind a handle; null with *result set when there is none.
OpenDatabase* Lookup(SyncState& state, SyncDbHandle handle, int32_t* result);
OpenDatabase* FindOpen(SyncState& state, const std::string& name);
// Holds the state's lock and runs body(state, open) on the open database
// behind `handle`; returns the body's result, or the lookup's error.
template <typename Body>
int32_t OnOpenDatabase(SyncDbHandle handle, Body body) {
  SyncState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  int32_t result;
  OpenDatabase* open = Lookup(state, handle, &result);
  return open ? body(state, *open) : result;
}
// Measures the handheld's memory again (profile and database files).
void MeasureMemory(SyncState& state);
// Bytes free on the handheld, counting held databases at their size in memory.
uint64_t FreeBytes(const SyncState& state);
// Whether the held database may grow (or shrink) to newSize bytes.
bool Fits(const SyncState& state, const HeldDatabase& held, uint64_t newSize);
// Writes a changed database back to its file; nothing to do when unchanged.
int32_t WriteBack(SyncState& state, HeldDatabase& held);
// Writes back every changed held database, closes every handle and lets
// the databases go; the first failure is returned.
int32_t CloseAll(SyncState& state);
// Forgets the held copy of a database that is about to be replaced or removed.
void Forget(SyncState& state, const std::string& name);
// Copies a text into a fixed field, cut to fit, always terminated.
void CopyText(char* field, size_t size, const std::string& text);

}  // namespace palm::syncmgr
