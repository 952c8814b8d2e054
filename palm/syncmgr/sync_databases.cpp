// Attaching the handheld, and the database calls: search, open, create,
// close, delete, count and information.
#include <algorithm>
#include <cstring>

#include "palm/handheld/palm_time.h"
#include "palm/handheld/pdb_file.h"
#include "palm/syncmgr/sync_state.h"
#include "platform/files.h"

using namespace palm;
using namespace palm::syncmgr;

namespace {

void FillInfo(const PalmDatabase& db, size_t entryCount, uint64_t totalBytes, SyncDbInfo* info) {
  // Zeroing first leaves every field not set below, and the rest of the name, at zero.
  std::memset(info, 0, sizeof *info);
  CopyText(info->name, sizeof info->name, db.name);
  info->creator = db.creator;
  info->type = db.type;
  info->flags = db.attributes;
  info->version = db.version;
  info->recordCount = static_cast<uint16_t>(entryCount);
  info->modNumber = db.modNumber;
  info->createDate = db.created;
  info->modifyDate = db.modified;
  info->backupDate = db.backedUp;
  // A size past 4 GiB is reported as UINT32_MAX rather than wrapping.
  info->totalBytes = static_cast<uint32_t>(std::min<uint64_t>(totalBytes, UINT32_MAX));
}

bool ValidName(const char* name) {
  // The terminator must lie within SYNC_DB_NAME_SIZE bytes before IsValidDatabaseName looks at the
  // text, so the name is never read past that length.
  return name && std::memchr(name, '\0', SYNC_DB_NAME_SIZE) && IsValidDatabaseName(name);
}

// A free entry of the open-database table; null when every handle is in use.
OpenDatabase* FreeSlot(SyncState& state) {
  auto slot = std::find_if(state.open.begin(), state.open.end(), [](const OpenDatabase& o) { return !o.inUse; });
  return slot == state.open.end() ? nullptr : &*slot;
}

// Keeps a database open in a free entry; its handle is the entry's index + 1.
SyncDbHandle Occupy(SyncState& state, OpenDatabase& slot, uint8_t mode, std::shared_ptr<HeldDatabase> held) {
  slot = OpenDatabase{true, mode, std::move(held)};
  // Adding 1 keeps 0 from naming any handle: the entry at index 2 gets handle 3.
  return static_cast<SyncDbHandle>(&slot - state.open.data() + 1);
}

// Keeps a database for the rest of the HotSync.
std::shared_ptr<HeldDatabase> Hold(SyncState& state, std::shared_ptr<HeldDatabase> held) {
  // Keyed by name, so holding a database under a name already held replaces the earlier copy.
  state.held[held->db.name] = held;
  return held;
}

// The database's own description, from memory while it is open.
void FillInfo(const HeldDatabase& held, SyncDbInfo* info) {
  FillInfo(held.db, held.entries.size(), held.size, info);
}

}  // namespace

extern "C" {

int32_t SyncAttachHandheld(const char* folder) {
  SyncState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!folder || !platform::IsFolder(folder)) return SYNC_ERR_NOT_FOUND;
  // Databases of a handheld attached before are closed first, and the search snapshot, which
  // listed that handheld, is dropped.
  if (state.handheld) CloseAll(state);
  state.search.clear();
  state.handheld = std::make_unique<Handheld>(folder);
  MeasureMemory(state);
  return SYNC_ERR_NONE;
}

int32_t SyncDetachHandheld(void) {
  SyncState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  const int32_t result = state.handheld ? CloseAll(state) : SYNC_ERR_NONE;
  state.search.clear();
  state.handheld.reset();
  return result;
}

int32_t SyncFindDbByTypeCreator(SyncDbSearch* search, SyncDbInfo* info) {
  SyncState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.handheld) return SYNC_ERR_NOT_ATTACHED;
  if (!search || !info) return SYNC_ERR_BAD_ARGUMENT;
  if (search->searchFlags & SYNC_SEARCH_NEW) {
    // A new search takes a snapshot of the handheld's list, sorted by name; the stable sort keeps
    // the list's order among equal names. Later calls walk this snapshot, not the handheld.
    state.search = state.handheld->List();
    std::stable_sort(state.search.begin(), state.search.end(),
                     [](const DatabaseEntry& a, const DatabaseEntry& b) { return a.db.name < b.db.name; });
    search->position = 0;
  }
  // The handheld keeps every database in RAM on card 0.
  if (!(search->optionFlags & SYNC_SEARCH_OPT_RAM) || search->cardNo != 0) return SYNC_ERR_NOT_FOUND;
  while (search->position < state.search.size()) {
    // The position moves past every entry examined, so the next call resumes right after the one
    // returned.
    const DatabaseEntry& entry = state.search[search->position++];
    // A database whose file is damaged is never reported.
    if (!entry.damage.empty()) continue;
    // A creator or type of 0 matches any value.
    if (search->creator && entry.db.creator != search->creator) continue;
    if (search->type && entry.db.type != search->type) continue;
    // A database held this HotSync is described from memory, so its changes since it was read show
    // up in the answer.
    if (const auto held = state.held.find(entry.db.name); held != state.held.end()) {
      FillInfo(*held->second, info);
    } else {
      FillInfo(entry.db, entry.entryCount, entry.fileSize, info);
    }
    return SYNC_ERR_NONE;
  }
  return SYNC_ERR_NOT_FOUND;
}

int32_t SyncFindDbByName(uint16_t cardNo, const char* name, SyncDbInfo* info) {
  SyncState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.handheld) return SYNC_ERR_NOT_ATTACHED;
  if (!ValidName(name) || !info) return SYNC_ERR_BAD_ARGUMENT;
  if (cardNo != 0) return SYNC_ERR_NOT_FOUND;
  // A held database is answered from memory before the handheld is asked.
  if (const auto held = state.held.find(name); held != state.held.end()) {
    FillInfo(*held->second, info);
    return SYNC_ERR_NONE;
  }
  DatabaseEntry entry;
  std::string error;
  const HandheldError result = state.handheld->Find(name, entry, error);
  if (result != HandheldError::None) return ToSyncError(result);
  FillInfo(entry.db, entry.entryCount, entry.fileSize, info);
  return SYNC_ERR_NONE;
}

int32_t SyncOpenDB(const char* name, uint16_t cardNo, SyncDbHandle* handle, uint8_t openMode) {
  SyncState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.handheld) return SYNC_ERR_NOT_ATTACHED;
  if (!ValidName(name) || !handle) return SYNC_ERR_BAD_ARGUMENT;
  if (cardNo != 0) return SYNC_ERR_NOT_FOUND;
  const OpenDatabase* already = FindOpen(state, name);
  // A database may be opened a second time only when neither the existing nor the new mode asks
  // for exclusive use.
  if (already && ((already->mode | openMode) & SYNC_MODE_EXCLUSIVE)) return SYNC_ERR_BUSY;
  OpenDatabase* slot = FreeSlot(state);
  if (!slot) return SYNC_ERR_TOO_MANY_OPEN;
  // A database already read during this HotSync is used as it is in memory.
  if (const auto held = state.held.find(name); held != state.held.end()) {
    *handle = Occupy(state, *slot, openMode, held->second);
    return SYNC_ERR_NONE;
  }
  auto held = std::make_shared<HeldDatabase>();
  DatabaseIndex index;
  std::string error;
  // Open leaves the file open in held->file with its parsed index; entries are read from it only
  // when asked for.
  const HandheldError result = state.handheld->Open(name, held->file, index, error);
  if (result != HandheldError::None) return ToSyncError(result);
  TakeIndex(*held, std::move(index));
  // storedSize is the file's size as read, before any change of this HotSync.
  held->storedSize = held->file.size();
  MeasureMemory(state);
  *handle = Occupy(state, *slot, openMode, Hold(state, std::move(held)));
  return SYNC_ERR_NONE;
}

int32_t SyncCreateDB(SyncCreateDbBlock* block) {
  SyncState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.handheld) return SYNC_ERR_NOT_ATTACHED;
  if (!block || !ValidName(block->name)) return SYNC_ERR_BAD_ARGUMENT;
  if (block->cardNo != 0) return SYNC_ERR_NOT_FOUND;
  OpenDatabase* slot = FreeSlot(state);
  if (!slot) return SYNC_ERR_TOO_MANY_OPEN;
  PalmDatabase db;
  db.name = block->name;
  // The open flag is removed, so the database is never stored with it set.
  db.attributes = block->flags & ~SYNC_DB_OPEN;
  db.version = block->version;
  db.creator = block->creator;
  db.type = block->type;
  db.created = db.modified = PalmNow();
  db.uniqueIdSeed = 1;
  std::string error;
  // The file is made on the handheld at once; the held copy then has no file behind it and starts
  // with no entries.
  const HandheldError result = state.handheld->Create(db, error);
  if (result != HandheldError::None) return ToSyncError(result);
  MeasureMemory(state);
  auto held = std::make_shared<HeldDatabase>();
  // Both sizes start as the size of the empty database file just made.
  held->size = held->storedSize = DatabaseFileSize(db);
  held->db = std::move(db);
  // A created database is always opened for reading and writing, whatever its flags.
  block->dbHandle = Occupy(state, *slot, SYNC_MODE_READ | SYNC_MODE_WRITE, Hold(state, std::move(held)));
  return SYNC_ERR_NONE;
}

int32_t SyncCloseDB(SyncDbHandle handle) {
  // The database stays held: its changes reach the file at the end of the HotSync.
  return OnOpenDatabase(handle, [](SyncState&, OpenDatabase& open) -> int32_t {
    // Resetting the entry clears inUse, so FreeSlot can hand it out again.
    open = OpenDatabase{};
    return SYNC_ERR_NONE;
  });
}

int32_t SyncDeleteDB(const char* name, uint16_t cardNo) {
  SyncState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.handheld) return SYNC_ERR_NOT_ATTACHED;
  if (!ValidName(name)) return SYNC_ERR_BAD_ARGUMENT;
  if (cardNo != 0) return SYNC_ERR_NOT_FOUND;
  // Deleting is refused while any handle has the database open.
  if (FindOpen(state, name)) return SYNC_ERR_BUSY;
  std::string error;
  // The held copy is forgotten before the file is removed, whatever Remove answers.
  Forget(state, name);
  const int32_t result = ToSyncError(state.handheld->Remove(name, error));
  MeasureMemory(state);
  return result;
}

int32_t SyncGetDBRecordCount(SyncDbHandle handle, uint16_t* count) {
  return OnOpenDatabase(handle, [count](SyncState&, const OpenDatabase& open) -> int32_t {
    if (!count) return SYNC_ERR_BAD_ARGUMENT;
    *count = static_cast<uint16_t>(open.held->entries.size());
    return SYNC_ERR_NONE;
  });
}

int32_t SyncReadOpenDbInfo(SyncDbHandle handle, SyncDbInfo* info) {
  return OnOpenDatabase(handle, [info](SyncState&, const OpenDatabase& open) -> int32_t {
    if (!info) return SYNC_ERR_BAD_ARGUMENT;
    FillInfo(*open.held, info);
    return SYNC_ERR_NONE;
  });
}

}  // extern "C"
