// The host's record operations: databases and records named by address
// texts, record numbers being the records' unique IDs.
#include <cstdlib>
#include <cstring>

#include "palm/cvdesktop/address_text.h"
#include "palm/cvdesktop/handheld_host.h"
#include "palm/cvdesktop/open_database.h"
#include "src/syncml/address.h"

namespace {

// Every record operation below answers with one of these two values: 200 on success, or 400
// whatever the failure was (an unreadable address, a database that did not open, a Sync Manager
// call that failed or a buffer that could not be allocated).
constexpr int32_t kStatusOk = 200;
constexpr int32_t kStatusBadItem = 400;

// A heap copy the plug-in hands back through ReleaseBuffer.
bool HandOut(const std::vector<uint8_t>& bytes, void** data, int32_t* length) {
  if (data == nullptr || length == nullptr) return false;
  // An empty record still gets a one-byte block, so the caller receives a non-null pointer that
  // ReleaseBuffer can free, with a length of 0; without it, a null result from malloc(0) would
  // look like a failed allocation.
  void* copy = std::malloc(bytes.empty() ? 1 : bytes.size());
  if (copy == nullptr) return false;
  if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
  *data = copy;
  *length = static_cast<int32_t>(bytes.size());
  return true;
}

// Copies at most size - 1 bytes and always ends with a terminator, so a long name is cut short: a
// 40-byte name in a 32-byte field keeps 31 bytes. The size must be at least 1.
void CopyField(char* field, size_t size, const std::string& text) {
  const size_t count = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), count);
  field[count] = '\0';
}

void FillAddress(const std::string& name, uint32_t recordId, const SyncDbInfo& db, ItemAddress* address) {
  if (address == nullptr) return;
  // Zeroing first leaves every field not set below at zero and clears any bytes after the copied
  // texts.
  std::memset(address, 0, sizeof *address);
  CopyField(address->databaseName, sizeof address->databaseName, name);
  CopyField(address->databaseSuffix, sizeof address->databaseSuffix, "pdb");
  // The unique ID stands as the record number, and the first and last record both equal it, so the
  // address covers exactly one record.
  address->recordNumber = static_cast<int32_t>(recordId);
  address->firstRecord = address->recordNumber;
  address->lastRecord = address->recordNumber;
  address->creator = db.creator;
  address->recordType = db.type;
}

// Null data or a length of zero or less gives an empty vector, which is then written as an empty
// record body.
std::vector<uint8_t> Bytes(const void* data, int32_t length) {
  if (data == nullptr || length <= 0) return {};
  const auto* bytes = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(bytes, bytes + length);
}

}  // namespace

int32_t HandheldHost::CountItems(const char* databaseUri) {
  OpenDatabase db(AddressDatabase(databaseUri), SYNC_MODE_READ);
  uint16_t count = 0;
  // A database that does not open or cannot be counted reports 0, the same as an empty one. The
  // Sync Manager count is 16-bit, so the result is at most 65535.
  if (!db.ok() || SyncGetDBRecordCount(db.handle(), &count) != SYNC_ERR_NONE) return 0;
  return count;
}

int32_t HandheldHost::ReadItemAt(const char* databaseUri, int32_t index, void** data, int32_t* length,
                                 ItemAddress* address) {
  const std::string name = AddressDatabase(databaseUri);
  OpenDatabase db(name, SYNC_MODE_READ);
  SyncRecordInfo info{};
  std::vector<uint8_t> bytes;
  SyncDbInfo dbInfo{};
  // A negative index is turned away before the cast, so -1 never becomes a huge unsigned index.
  // The database info is read while the database is still open. HandOut comes last, so the caller
  // owns a buffer only when every earlier step succeeded.
  if (index < 0 || !db.ok() || !db.ReadByIndex(static_cast<uint32_t>(index), info, bytes) ||
      SyncReadOpenDbInfo(db.handle(), &dbInfo) != SYNC_ERR_NONE || !HandOut(bytes, data, length))
    return kStatusBadItem;
  // The address is filled only on success, from the record's unique ID and the database's creator
  // and type.
  FillAddress(name, info.recordId, dbInfo, address);
  return kStatusOk;
}

int32_t HandheldHost::ReadItem(const char* uri, void** data, int32_t* length) {
  OpenDatabase db(AddressDatabase(uri), SYNC_MODE_READ);
  uint32_t recordId = 0;
  SyncRecordInfo info{};
  std::vector<uint8_t> bytes;
  // An address text without a record ID fails before any read. A database that did not open also
  // fails here, because ReadById checks the open flag.
  if (!AddressRecordId(uri, recordId) || !db.ReadById(recordId, info, bytes) || !HandOut(bytes, data, length))
    return kStatusBadItem;
  return kStatusOk;
}

// Buffers from HandOut come from malloc, so they are released with free.
void HandheldHost::ReleaseBuffer(void* buffer) { std::free(buffer); }

int32_t HandheldHost::AddItem(const char* uri, const void* data, int32_t length, int32_t* newRecordId) {
  const std::string name = AddressDatabase(uri);
  OpenDatabase db(name, SYNC_MODE_READ | SYNC_MODE_WRITE);
  SyncRecordInfo info{};
  std::vector<uint8_t> bytes = Bytes(data, length);
  // The zeroed info carries record ID 0, so the write adds a record, and the Sync Manager leaves
  // the new unique ID in info for the caller.
  if (!db.Write(info, bytes)) return kStatusBadItem;
  if (newRecordId != nullptr) *newRecordId = static_cast<int32_t>(info.recordId);
  // The per-database counter is bumped only after a successful write; operator[] creates a zeroed
  // entry on the first change to a database.
  ++changes_[name].added;
  return kStatusOk;
}

int32_t HandheldHost::ReplaceItem(const char* uri, const void* data, int32_t length) {
  const std::string name = AddressDatabase(uri);
  OpenDatabase db(name, SYNC_MODE_READ | SYNC_MODE_WRITE);
  uint32_t recordId = 0;
  SyncRecordInfo info{};
  std::vector<uint8_t> old;
  // Only an existing record is replaced; its attributes and category stay.
  if (!AddressRecordId(uri, recordId) || recordId == 0 || !db.ReadById(recordId, info, old)) return kStatusBadItem;
  std::vector<uint8_t> bytes = Bytes(data, length);
  if (!db.Write(info, bytes)) return kStatusBadItem;
  ++changes_[name].replaced;
  return kStatusOk;
}

// The second parameter is ignored.
int32_t HandheldHost::DeleteItem(const char* uri, int32_t) {
  const std::string name = AddressDatabase(uri);
  OpenDatabase db(name, SYNC_MODE_READ | SYNC_MODE_WRITE);
  uint32_t recordId = 0;
  if (!db.ok() || !AddressRecordId(uri, recordId)) return kStatusBadItem;
  SyncRecordInfo info{};
  // The record is deleted by ID without being read first, so a record that does not exist shows up
  // only as an error from the Sync Manager.
  info.dbHandle = db.handle();
  info.recordId = recordId;
  if (SyncDeleteRecord(&info) != SYNC_ERR_NONE) return kStatusBadItem;
  ++changes_[name].deleted;
  return kStatusOk;
}
