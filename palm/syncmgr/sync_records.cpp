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
int32_t Deliver(const std::string& data, uint8_t* buffer, uint32_t bufferSize, uint32_t* size) {
  *size = static_cast<uint32_t>(data.size());
  if (!buffer) return SYNC_ERR_NONE;
  if (data.size() > bufferSize) return SYNC_ERR_BUFFER_TOO_SMALL;
  if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
  return SYNC_ERR_NONE;
}

// The bytes a write call hands over, or an error.
int32_t Incoming(const uint8_t* buffer, uint32_t size, std::string& data) {
  if (size > kMaxEntrySize) return SYNC_ERR_TOO_LARGE;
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
  constexpr bool resource = std::is_same_v<Block, SyncResourceInfo>;
  if (!block) return SYNC_ERR_BAD_ARGUMENT;
  return OnOpenDatabase(block->dbHandle, [&](SyncState& state, OpenDatabase& open) -> int32_t {
    if (open.held->db.IsResource() != resource) return SYNC_ERR_WRONG_KIND;
    if (access == Access::Write && !(open.mode & SYNC_MODE_WRITE)) return SYNC_ERR_READ_ONLY;
    return body(state, *open.held);
  });
}

// Notes a change made in memory; it reaches the file when the database closes.
void Changed(HeldDatabase& held, uint64_t newSize) {
  held.size = newSize;
  held.changed = true;
}

int32_t FillRecord(const PalmDatabase& db, size_t index, SyncRecordInfo* record) {
  const PalmRecord& r = db.records[index];
  record->recordIndex = static_cast<uint32_t>(index);
  record->recordId = r.uniqueId;
  record->attributes = r.attributes;
  record->category = r.category;
  return Deliver(r.data, record->buffer, record->bufferSize, &record->recordSize);
}

int32_t FillResource(const PalmDatabase& db, size_t index, SyncResourceInfo* resource) {
  const PalmResource& r = db.resources[index];
  resource->resourceIndex = static_cast<uint32_t>(index);
  resource->resourceType = r.type;
  resource->resourceId = r.id;
  return Deliver(r.data, resource->buffer, resource->bufferSize, &resource->resourceSize);
}

}  // namespace

extern "C" {

int32_t SyncReadRecordByIndex(SyncRecordInfo* record) {
  return OnEntries(record, Access::Read, [record](SyncState&, const HeldDatabase& held) -> int32_t {
    if (record->recordIndex >= held.db.records.size()) return SYNC_ERR_NOT_FOUND;
    return FillRecord(held.db, record->recordIndex, record);
  });
}

int32_t SyncReadRecordById(SyncRecordInfo* record) {
  return OnEntries(record, Access::Read, [record](SyncState&, const HeldDatabase& held) -> int32_t {
    const int index = FindRecordIndex(held.db, record->recordId);
    if (index < 0) return SYNC_ERR_NOT_FOUND;
    return FillRecord(held.db, static_cast<size_t>(index), record);
  });
}

int32_t SyncWriteRecord(SyncRecordInfo* record) {
  return OnEntries(record, Access::Write, [record](SyncState& state, HeldDatabase& held) -> int32_t {
    PalmRecord incoming;
    const int32_t result = Incoming(record->buffer, record->bufferSize, incoming.data);
    if (result != SYNC_ERR_NONE) return result;
    incoming.attributes = record->attributes & 0xF0;
    incoming.category = record->category & 0x0F;
    const uint64_t dataSize = incoming.data.size();
    if (record->recordId == 0) {
      if (!Fits(state, held, held.size + kRecordEntrySize + dataSize)) return SYNC_ERR_HANDHELD_FULL;
      if (held.nextId == 0) held.nextId = NextUniqueId(held.db);
      const uint32_t id = AddRecordWithId(held.db, std::move(incoming), held.nextId);
      if (id == 0) return SYNC_ERR_HANDHELD_FULL;
      held.nextId = id + 1;
      Changed(held, held.size + kRecordEntrySize + dataSize);
      record->recordId = id;
      record->recordIndex = static_cast<uint32_t>(held.db.records.size() - 1);
      return SYNC_ERR_NONE;
    }
    PalmRecord* existing = FindRecordById(held.db, record->recordId);
    if (!existing) return SYNC_ERR_NOT_FOUND;
    const uint64_t newSize = held.size - existing->data.size() + dataSize;
    if (!Fits(state, held, newSize)) return SYNC_ERR_HANDHELD_FULL;
    incoming.uniqueId = existing->uniqueId;
    *existing = std::move(incoming);
    MarkModified(held.db);
    Changed(held, newSize);
    return SYNC_ERR_NONE;
  });
}

int32_t SyncDeleteRecord(SyncRecordInfo* record) {
  return OnEntries(record, Access::Write, [record](SyncState&, HeldDatabase& held) -> int32_t {
    const int index = FindRecordIndex(held.db, record->recordId);
    if (index < 0) return SYNC_ERR_NOT_FOUND;
    const uint64_t newSize = held.size - kRecordEntrySize - held.db.records[static_cast<size_t>(index)].data.size();
    DeleteRecordById(held.db, record->recordId);
    Changed(held, newSize);
    return SYNC_ERR_NONE;
  });
}

int32_t SyncReadResourceByIndex(SyncResourceInfo* resource) {
  return OnEntries(resource, Access::Read, [resource](SyncState&, const HeldDatabase& held) -> int32_t {
    if (resource->resourceIndex >= held.db.resources.size()) return SYNC_ERR_NOT_FOUND;
    return FillResource(held.db, resource->resourceIndex, resource);
  });
}

int32_t SyncReadResourceByType(SyncResourceInfo* resource) {
  return OnEntries(resource, Access::Read, [resource](SyncState&, const HeldDatabase& held) -> int32_t {
    const auto& all = held.db.resources;
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i].type == resource->resourceType && all[i].id == resource->resourceId) {
        return FillResource(held.db, i, resource);
      }
    }
    return SYNC_ERR_NOT_FOUND;
  });
}

int32_t SyncWriteResource(SyncResourceInfo* resource) {
  return OnEntries(resource, Access::Write, [resource](SyncState& state, HeldDatabase& held) -> int32_t {
    PalmResource incoming{resource->resourceType, resource->resourceId, {}};
    const int32_t result = Incoming(resource->buffer, resource->bufferSize, incoming.data);
    if (result != SYNC_ERR_NONE) return result;
    const PalmResource* existing = FindResource(held.db, incoming.type, incoming.id);
    const uint64_t newSize = held.size + incoming.data.size() -
                             (existing ? existing->data.size() : 0) + (existing ? 0 : kResourceEntrySize);
    if (!Fits(state, held, newSize)) return SYNC_ERR_HANDHELD_FULL;
    if (!PutResource(held.db, std::move(incoming))) return SYNC_ERR_HANDHELD_FULL;
    Changed(held, newSize);
    return SYNC_ERR_NONE;
  });
}

}  // extern "C"
