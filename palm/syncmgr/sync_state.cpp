#include "palm/syncmgr/sync_state.h"

#include <cstring>

namespace palm::syncmgr {

SyncState& State() {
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
  return SYNC_ERR_UNKNOWN;
}

OpenDatabase* Lookup(SyncState& state, SyncDbHandle handle, int32_t* result) {
  if (!state.handheld) {
    *result = SYNC_ERR_NOT_ATTACHED;
    return nullptr;
  }
  if (handle == 0 || handle > kMaxOpenDatabases || !state.open[handle - 1].inUse) {
    *result = SYNC_ERR_BAD_HANDLE;
    return nullptr;
  }
  *result = SYNC_ERR_NONE;
  return &state.open[handle - 1];
}

OpenDatabase* FindOpen(SyncState& state, const std::string& name) {
  for (OpenDatabase& open : state.open) {
    if (open.inUse && open.db.name == name) return &open;
  }
  return nullptr;
}

int32_t Persist(SyncState& state, OpenDatabase& open, PalmDatabase before) {
  std::string error;
  const HandheldError result = state.handheld->Save(open.db, error);
  if (result != HandheldError::None) open.db = std::move(before);
  return ToSyncError(result);
}

void CopyText(char* field, size_t size, const std::string& text) {
  const size_t length = text.size() < size ? text.size() : size - 1;
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

}  // namespace palm::syncmgr
