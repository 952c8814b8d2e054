// Record and resource calls on open databases.
#include <cstring>
#include <type_traits>

#include "palm/handheld/pdb_file.h"
#include "palm/syncmgr/sync_state.h"

using namespace palm;
using namespace palm::syncmgr;

namespace {

// Copies an entry's bytes into the caller's buffer under the block rules:
// a null buffer asks for the size only; a short buffer gets nothing.
int32_t Deliver(HeldDatabase& held, const EntryHead& entry, uint8_t* buffer, uint32_t bufferSize, uint32_t* size) {
  *size = entry.size;
  // The size is set even when no bytes are copied, so a caller can ask with a null buffer and
  // learn how much room to give.
  if (!buffer) return SYNC_ERR_NONE;
  // Example: a 300-byte record with bufferSize 256 answers SYNC_ERR_BUFFER_TOO_SMALL and a size of
  // 300, and copies nothing.
  if (entry.size > bufferSize) return SYNC_ERR_BUFFER_TOO_SMALL;
  return ReadEntryData(held, entry, reinterpret_cast<char*>(buffer)) ? SYNC_ERR_NONE : SYNC_ERR_STORAGE;
}

// The bytes a write call hands over, or an error.
int32_t Incoming(const uint8_t* buffer, uint32_t size, std::string& data) {
  // Anything above 0xFFFF bytes is refused, the Palm OS limit for one record or resource.
  if (size > kMaxEntrySize) return SYNC_ERR_TOO_LARGE;
  // A null buffer is accepted only with a size of 0, which gives empty data.
  if (size && !buffer) return SYNC_ERR_BAD_ARGUMENT;
  data.assign(reinterpret_cast<const char*>(buffer), size);
  return SYNC_ERR_NONE;
}

enum class Access { Read, Write };

// Holds the state's lock and runs body(state, held) on the open database a
// record or resource block names, once the database is of the block's kind
// and, for writes, open for writing; otherwise returns the error.
template <typename Block, typename Body>
int32_t OnEntries(Block* block, Access access, Body body) {
  // The kind is chosen by the block's type: a SyncResourceInfo works on resource databases, any
  // other block on record databases.
  constexpr bool resource = std::is_same_v<Block, SyncResourceInfo>;
  if (!block) return SYNC_ERR_BAD_ARGUMENT;
  return OnOpenDatabase(block->dbHandle, [&](SyncState& state, OpenDatabase& open) -> int32_t {
    // A record call on a resource database, or the reverse, is refused before body runs.
    if (open.held->db.IsResource() != resource) return SYNC_ERR_WRONG_KIND;
    if (access == Access::Write && !(open.mode & SYNC_MODE_WRITE)) return SYNC_ERR_READ_ONLY;
    return body(state, *open.held);
  });
}

// Notes a change made in memory (and in the database's modification time and
// number); it reaches the file when the HotSync ends.
void Changed(HeldDatabase& held, uint64_t newSize) {
  // MarkModified updates the database's modification time and number; changed keeps the database
  // for writing back.
  MarkModified(held.db);
  held.size = newSize;
  held.changed = true;
}

int32_t FillRecord(HeldDatabase& held, size_t index, SyncRecordInfo* record) {
  const EntryHead& entry = held.entries[index];
  record->recordIndex = static_cast<uint32_t>(index);
  record->recordId = entry.uniqueId;
  // Example: entry attributes 0x43 give attributes 0x40 and category 3.
  record->attributes = entry.attributes & 0xF0;
  record->category = entry.attributes & 0x0F;
  return Deliver(held, entry, record->buffer, record->bufferSize, &record->recordSize);
}

int32_t FillResource(HeldDatabase& held, size_t index, SyncResourceInfo* resource) {
  const EntryHead& entry = held.entries[index];
  resource->resourceIndex = static_cast<uint32_t>(index);
  resource->resourceType = entry.type;
  resource->resourceId = entry.id;
  return Deliver(held, entry, resource->buffer, resource->bufferSize, &resource->resourceSize);
}

}  // namespace

extern "C" {

int32_t SyncReadRecordByIndex(SyncRecordInfo* record) {
  return OnEntries(record, Access::Read, [record](SyncState&, HeldDatabase& held) -> int32_t {
    if (record->recordIndex >= held.entries.size()) return SYNC_ERR_NOT_FOUND;
    return FillRecord(held, record->recordIndex, record);
  });
}

int32_t SyncReadRecordById(SyncRecordInfo* record) {
  return OnEntries(record, Access::Read, [record](SyncState&, HeldDatabase& held) -> int32_t {
    const int index = FindRecordEntry(held, record->recordId);
    if (index < 0) return SYNC_ERR_NOT_FOUND;
    return FillRecord(held, static_cast<size_t>(index), record);
  });
}

int32_t SyncWriteRecord(SyncRecordInfo* record) {
  return OnEntries(record, Access::Write, [record](SyncState& state, HeldDatabase& held) -> int32_t {
    std::string data;
    // bufferSize is the length of the record being written.
    const int32_t result = Incoming(record->buffer, record->bufferSize, data);
    if (result != SYNC_ERR_NONE) return result;
    const uint8_t attributes = static_cast<uint8_t>((record->attributes & 0xF0) | (record->category & 0x0F));
    const uint64_t dataSize = data.size();
    // A recordId of 0 asks for a new record; any other ID replaces that record.
    if (record->recordId == 0) {
      const uint64_t newSize = held.size + kRecordEntrySize + dataSize;
      // Every limit is checked before anything changes, so a refused write leaves the database as
      // it was.
      if (!Fits(state, held, newSize) || held.entries.size() >= kMaxEntries) return SYNC_ERR_HANDHELD_FULL;
      // The next ID is worked out once per held database, on the first add, and then counted up.
      if (held.nextId == 0) held.nextId = NextUniqueId(held);
      if (held.nextId > kMaxUniqueId) return SYNC_ERR_HANDHELD_FULL;
      EntryHead entry;
      entry.uniqueId = held.nextId;
      entry.attributes = attributes;
      SetEntryData(held, entry, std::move(data));
      held.entries.push_back(entry);
      // The seed is kept one past the newest ID, so it is never behind the IDs handed out.
      held.db.uniqueIdSeed = held.nextId + 1;
      record->recordId = held.nextId++;
      // A new record always goes at the end, so its index is the last one.
      record->recordIndex = static_cast<uint32_t>(held.entries.size() - 1);
      Changed(held, newSize);
      return SYNC_ERR_NONE;
    }
    const int index = FindRecordEntry(held, record->recordId);
    if (index < 0) return SYNC_ERR_NOT_FOUND;
    EntryHead& existing = held.entries[static_cast<size_t>(index)];
    // Example: replacing a 40-byte record with 100 bytes makes the size grow by 60; the entry head
    // stays.
    const uint64_t newSize = held.size - existing.size + dataSize;
    if (!Fits(state, held, newSize)) return SYNC_ERR_HANDHELD_FULL;
    existing.attributes = attributes;
    SetEntryData(held, existing, std::move(data));
    Changed(held, newSize);
    return SYNC_ERR_NONE;
  });
}

int32_t SyncDeleteRecord(SyncRecordInfo* record) {
  return OnEntries(record, Access::Write, [record](SyncState&, HeldDatabase& held) -> int32_t {
    const int index = FindRecordEntry(held, record->recordId);
    if (index < 0) return SYNC_ERR_NOT_FOUND;
    // Deleting frees both the record's entry head and its data.
    const uint64_t newSize = held.size - kRecordEntrySize - held.entries[static_cast<size_t>(index)].size;
    // Every later record moves down one index, so indexes read earlier no longer match.
    DropEntry(held, static_cast<size_t>(index));
    Changed(held, newSize);
    return SYNC_ERR_NONE;
  });
}

int32_t SyncReadResourceByIndex(SyncResourceInfo* resource) {
  return OnEntries(resource, Access::Read, [resource](SyncState&, HeldDatabase& held) -> int32_t {
    if (resource->resourceIndex >= held.entries.size()) return SYNC_ERR_NOT_FOUND;
    return FillResource(held, resource->resourceIndex, resource);
  });
}

int32_t SyncReadResourceByType(SyncResourceInfo* resource) {
  return OnEntries(resource, Access::Read, [resource](SyncState&, HeldDatabase& held) -> int32_t {
    const int index = FindResourceEntry(held, resource->resourceType, resource->resourceId);
    if (index < 0) return SYNC_ERR_NOT_FOUND;
    return FillResource(held, static_cast<size_t>(index), resource);
  });
}

int32_t SyncWriteResource(SyncResourceInfo* resource) {
  return OnEntries(resource, Access::Write, [resource](SyncState& state, HeldDatabase& held) -> int32_t {
    std::string data;
    const int32_t result = Incoming(resource->buffer, resource->bufferSize, data);
    if (result != SYNC_ERR_NONE) return result;
    const int index = FindResourceEntry(held, resource->resourceType, resource->resourceId);
    // A resource of the same type and id is replaced; otherwise one is added.
    const uint64_t oldBytes = index < 0 ? 0 : held.entries[static_cast<size_t>(index)].size;
    // Example: a new 100-byte resource adds 100 bytes plus kResourceEntrySize; replacing a 40-byte
    // one with 100 bytes adds 60.
    const uint64_t newSize = held.size + data.size() - oldBytes + (index < 0 ? kResourceEntrySize : 0);
    if (!Fits(state, held, newSize)) return SYNC_ERR_HANDHELD_FULL;
    if (index < 0) {
      // The entry-count limit matters only when adding, and it is checked before anything changes.
      if (held.entries.size() >= kMaxEntries) return SYNC_ERR_HANDHELD_FULL;
      EntryHead entry;
      entry.type = resource->resourceType;
      entry.id = resource->resourceId;
      SetEntryData(held, entry, std::move(data));
      held.entries.push_back(entry);
    } else {
      // A replaced resource keeps its place in the entry list.
      SetEntryData(held, held.entries[static_cast<size_t>(index)], std::move(data));
    }
    Changed(held, newSize);
    return SYNC_ERR_NONE;
  });
}

}  // extern "C"
