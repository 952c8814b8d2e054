// The Sync Manager's process-wide state: the attached handheld and the table
// of open databases. Every exported call holds the state's lock.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "palm/handheld/handheld.h"
#include "palm/syncmgr/syncmgr.h"

namespace palm::syncmgr {

constexpr size_t kMaxOpenDatabases = 16;
// Palm OS records and resources stay below 64 KiB.
constexpr uint32_t kMaxEntrySize = 0xFFFF;

struct OpenDatabase {
  bool inUse = false;
  uint8_t mode = 0;
  PalmDatabase db;
};

struct SyncState {
  std::mutex lock;
  std::unique_ptr<Handheld> handheld;
  std::array<OpenDatabase, kMaxOpenDatabases> open;  // handle = index + 1
  std::vector<DatabaseEntry> search;                 // snapshot of the running search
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
// Writes an open database back to the handheld. On failure the in-memory copy
// is put back to `before`, so memory and file never disagree.
int32_t Persist(SyncState& state, OpenDatabase& open, PalmDatabase before);
// Copies a text into a fixed field, cut to fit, always terminated.
void CopyText(char* field, size_t size, const std::string& text);

}  // namespace palm::syncmgr
