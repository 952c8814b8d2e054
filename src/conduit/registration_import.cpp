#include "conduit/registration_import.h"

#include <cstring>
#include <string>

#include "conduit/csv_fields.h"
#include "conduit/prefs_db.h"
#include "conduit/prefs_record.h"
#include "conduit/record_fields.h"
#include "platform/files.h"

namespace {

// Looks for the registration record (first word 0). On success the block is
// left as that read filled it, so writing it back replaces the record.
bool FindRegistrationRecord(SyncRecordInfo& block, PrefsRecord& record, uint16_t count) {
  for (uint16_t index = 0; index < count; ++index) {
    // A shorter record must not inherit bytes from one read before it.
    std::memset(&record, 0, sizeof record);
    block.recordIndex = index;
    if (SyncReadRecordByIndex(&block) != SYNC_ERR_NONE) continue;
    if (SyncHHToHostWord(record.marker) == 0) return true;
  }
  return false;
}

// Writes the record into the open database: replacing the registration
// record when there is one, adding a new record otherwise.
bool WriteRegistrationRecord(SyncDbHandle db, const std::vector<const char*>& fields) {
  PrefsRecord record{};
  SyncRecordInfo block{};
  block.dbHandle = db;
  block.recordIndex = 0;
  block.bufferSize = sizeof record;
  block.buffer = reinterpret_cast<uint8_t*>(&record);
  uint16_t count = 0;
  if (SyncGetDBRecordCount(db, &count) != SYNC_ERR_NONE) return false;
  if (!FindRegistrationRecord(block, record, count)) {
    // A new record: nothing of the records looked at may leak into it.
    std::memset(&record, 0, sizeof record);
    block.recordId = 0;
    block.attributes = 0;
    block.category = 0;
  }
  FillPrefsRecord(record, fields);
  return SyncWriteRecord(&block) == SYNC_ERR_NONE;
}

}  // namespace

void ImportRegistrationFile(const char* path) {
  if (path == nullptr) return;
  std::string text;
  if (!platform::ReadWholeFile(path, text)) return;
  text.push_back('\0');
  const size_t count = SplitCsvFields(text.data());
  const std::vector<const char*> fields = CsvFieldList(text.data(), count, kRegistrationFields);

  SyncDbHandle db = 0;
  if (OpenPrefsDb(kPrefsDbName, kPrefsCreator, &db) != SYNC_ERR_NONE) return;
  const bool written = WriteRegistrationRecord(db, fields);
  SyncCloseDB(db);
  if (written) platform::FileDelete(path);
}

bool ImportRegistrationFolder(const char* folder) {
  if (folder == nullptr || !platform::IsFolder(folder)) return false;
  for (const std::string& name : platform::ListFolder(folder)) {
    const std::string path = std::string(folder) + name;
    // Regular files only: folders are skipped, and so is anything a read
    // could block on for ever (a pipe, a device); those stay where they are.
    if (platform::FileSize(path) >= 0) ImportRegistrationFile(path.c_str());
  }
  return true;
}
