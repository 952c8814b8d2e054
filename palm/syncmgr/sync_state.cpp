/*
 * Keeps the Sync Manager's single process-wide state and the helpers the exported calls use on it.
 * These helpers turn handles into open databases, count the handheld's memory with held databases
 * at their in-memory size, and write changed databases back. A handle is one above its slot in a
 * fixed array, while held databases are shared by name. MeasureMemory refreshes the cached figures
 * after each write-back, so FreeBytes and Fits work from those figures plus the held copies'
 * growth without touching the disk. CloseAll writes every held database back before it clears the
 * handle table and the held map.
 */
#include "palm/syncmgr/sync_state.h"

#include <cstring>

namespace palm::syncmgr {

SyncState& State() {
  // A function-local static is built on the first call, and every later caller gets the same
  // object.
  static SyncState state;
  return state;
}

int32_t ToSyncError(HandheldError error) {
  switch (error) {
    case HandheldError::None: return SYNC_ERR_NONE;
    case HandheldError::NotFound: return SYNC_ERR_NOT_FOUND;
    case HandheldError::AlreadyExists: return SYNC_ERR_ALREADY_EXISTS;
    case HandheldError::BadArgument: return SYNC_ERR_BAD_ARGUMENT;
    case HandheldError::Damaged: return SYNC_ERR_DAMAGED;
    case HandheldError::Storage: return SYNC_ERR_STORAGE;
    case HandheldError::Full: return SYNC_ERR_HANDHELD_FULL;
  }
  // Reached only for a value outside the enum's named cases.
  return SYNC_ERR_UNKNOWN;
}

OpenDatabase* Lookup(SyncState& state, SyncDbHandle handle, int32_t* result) {
  if (!state.handheld) {
    *result = SYNC_ERR_NOT_ATTACHED;
    return nullptr;
  }
  // Handle 0 is never valid, and handle n names slot n-1: handle 3 gives open[2], and 16 is the
  // last usable handle.
  if (handle == 0 || handle > kMaxOpenDatabases || !state.open[handle - 1].inUse) {
    *result = SYNC_ERR_BAD_HANDLE;
    return nullptr;
  }
  *result = SYNC_ERR_NONE;
  return &state.open[handle - 1];
}

OpenDatabase* FindOpen(SyncState& state, const std::string& name) {
  for (OpenDatabase& open : state.open) {
    if (open.inUse && open.held->db.name == name) return &open;
  }
  return nullptr;
}

void MeasureMemory(SyncState& state) {
  DeviceProfile profile;
  std::string error;
  // A failed profile read sets memorySize to 0, so FreeBytes then reports 0.
  state.memory.memorySize = state.handheld->ReadProfile(profile, error) == HandheldError::None ? profile.memorySize : 0;
  state.memory.storedBytes = state.handheld->UsedBytes();
}

namespace {

// What the held databases' memory copies add to (or take from) their files.
int64_t HeldGrowth(const SyncState& state, const HeldDatabase* except) {
  int64_t growth = 0;
  for (const auto& [name, held] : state.held) {
    // A held copy of 1200 bytes whose file holds 1000 adds 200, and a copy that shrank below its
    // file subtracts.
    if (held.get() != except) growth += static_cast<int64_t>(held->size) - static_cast<int64_t>(held->storedSize);
  }
  return growth;
}

uint64_t UsedWith(const SyncState& state, const HeldDatabase* except, int64_t extra) {
  const int64_t used = static_cast<int64_t>(state.memory.storedBytes) + HeldGrowth(state, except) + extra;
  // Shrunk copies can pull the sum below zero, so it is clamped to 0.
  return used > 0 ? static_cast<uint64_t>(used) : 0;
}

}  // namespace

uint64_t FreeBytes(const SyncState& state) {
  const uint64_t used = UsedWith(state, nullptr, 0);
  return used >= state.memory.memorySize ? 0 : state.memory.memorySize - used;
}

bool Fits(const SyncState& state, const HeldDatabase& held, uint64_t newSize) {
  // Shrinking always fits, even on a handheld that is already over its size.
  if (newSize <= held.size) return true;
  // The database's own term is left out of HeldGrowth through `except` and replaced by its growth
  // at newSize. For example, a file of 1000 bytes growing to 1500 adds 500.
  const int64_t growth = static_cast<int64_t>(newSize) - static_cast<int64_t>(held.storedSize);
  return UsedWith(state, &held, growth) <= state.memory.memorySize;
}

int32_t WriteBack(SyncState& state, HeldDatabase& held) {
  if (!held.changed) return SYNC_ERR_NONE;
  std::string head;
  std::string error;
  HandheldError result = HandheldError::BadArgument;
  // When the head cannot be built, result stays BadArgument and nothing is saved.
  if (DatabaseHead(held, head, error)) {
    result = state.handheld->SaveStreamed(
        held.db.name, held.db.IsResource(), held.size,
        [&](platform::FileHandle out) { return WriteDatabase(held, head, out); }, error);
  }
  // Only a successful save clears changed, so a failed database is tried again at its next
  // write-back.
  if (result == HandheldError::None) {
    held.changed = false;
    held.storedSize = held.size;
  }
  // Measured after every attempt, success or failure, so storedBytes follows the files as they now
  // are.
  MeasureMemory(state);
  return ToSyncError(result);
}

int32_t CloseAll(SyncState& state) {
  int32_t first = SYNC_ERR_NONE;
  for (auto& [name, held] : state.held) {
    const int32_t result = WriteBack(state, *held);
    // Later failures never replace the first one, and every held database is still written back.
    if (first == SYNC_ERR_NONE) first = result;
  }
  state.open = {};
  state.held.clear();
  return first;
}

void Forget(SyncState& state, const std::string& name) { state.held.erase(name); }

void CopyText(char* field, size_t size, const std::string& text) {
  // With size 32, a 40-character text copies 31 bytes plus the terminator, and a 5-character text
  // copies all 5.
  const size_t length = text.size() < size ? text.size() : size - 1;
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

}  // namespace palm::syncmgr
