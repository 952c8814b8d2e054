// A handheld database opened through the Sync Manager for the length of one
// host operation, with whole-record reads and writes.
#pragma once
#include <string>
#include <vector>

#include "palm/syncmgr/syncmgr.h"

class OpenDatabase {
 public:
  OpenDatabase(const std::string& name, uint8_t mode);
  ~OpenDatabase();
  OpenDatabase(const OpenDatabase&) = delete;
  OpenDatabase& operator=(const OpenDatabase&) = delete;

  bool ok() const { return open_; }
  SyncDbHandle handle() const { return handle_; }
  bool ReadByIndex(uint32_t index, SyncRecordInfo& info, std::vector<uint8_t>& bytes);
  bool ReadById(uint32_t recordId, SyncRecordInfo& info, std::vector<uint8_t>& bytes);
  // Writes bytes as the record info names it (recordId 0 adds one).
  bool Write(SyncRecordInfo& info, std::vector<uint8_t>& bytes);

 private:
  bool ReadWhole(SyncRecordInfo& info, std::vector<uint8_t>& bytes, int32_t (*read)(SyncRecordInfo*));
  SyncDbHandle handle_ = 0;
  bool open_ = false;
};
