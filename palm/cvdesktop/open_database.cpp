/*
 * Keeps one Sync Manager database open for the life of the object and closes it only if it opened.
 * Every read and write checks the open flag first, so after a failed open each operation simply
 * returns false. Reads go through ReadWhole, which calls the given Sync Manager read twice: once
 * with no buffer to learn the record size, then again into a vector of exactly that size.
 */
#include "palm/cvdesktop/open_database.h"

OpenDatabase::OpenDatabase(const std::string& name, uint8_t mode) {
  // An empty name is never passed to SyncOpenDB; it leaves the object closed.
  open_ = !name.empty() && SyncOpenDB(name.c_str(), 0, &handle_, mode) == SYNC_ERR_NONE;
}

OpenDatabase::~OpenDatabase() {
  if (open_) SyncCloseDB(handle_);
}

// Asks for the size first, then reads into a buffer of exactly that size.
bool OpenDatabase::ReadWhole(SyncRecordInfo& info, std::vector<uint8_t>& bytes,
                             int32_t (*read)(SyncRecordInfo*)) {
  info.dbHandle = handle_;
  info.buffer = nullptr;
  info.bufferSize = 0;
  if (!open_ || read(&info) != SYNC_ERR_NONE) return false;
  bytes.assign(info.recordSize, 0);
  info.buffer = bytes.data();
  info.bufferSize = static_cast<uint32_t>(bytes.size());
  const bool ok = read(&info) == SYNC_ERR_NONE;
  // The buffer pointer is cleared, so info never keeps pointing into the vector after the call.
  info.buffer = nullptr;
  return ok;
}

bool OpenDatabase::ReadByIndex(uint32_t index, SyncRecordInfo& info, std::vector<uint8_t>& bytes) {
  info = SyncRecordInfo{};
  info.recordIndex = index;
  return ReadWhole(info, bytes, SyncReadRecordByIndex);
}

bool OpenDatabase::ReadById(uint32_t recordId, SyncRecordInfo& info, std::vector<uint8_t>& bytes) {
  info = SyncRecordInfo{};
  info.recordId = recordId;
  return ReadWhole(info, bytes, SyncReadRecordById);
}

bool OpenDatabase::Write(SyncRecordInfo& info, std::vector<uint8_t>& bytes) {
  if (!open_) return false;
  info.dbHandle = handle_;
  info.buffer = bytes.data();
  info.bufferSize = static_cast<uint32_t>(bytes.size());
  const bool ok = SyncWriteRecord(&info) == SYNC_ERR_NONE;
  info.buffer = nullptr;
  return ok;
}
