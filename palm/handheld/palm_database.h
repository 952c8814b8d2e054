// One Palm database in memory: the header fields, the app-info and sort-info
// blocks (kept byte for byte), and either records or resources.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace palm {

constexpr uint16_t kDbResource = 0x0001;  // header attribute: a resource database (PRC)
constexpr size_t kDbNameSize = 32;        // name field, terminator included
constexpr uint32_t kMaxUniqueId = 0xFFFFFF;
constexpr size_t kMaxEntries = 0xFFFF;    // the header counts entries in 16 bits

struct PalmRecord {
  uint8_t attributes = 0;  // delete, dirty, busy, secret: the high four bits
  uint8_t category = 0;    // 0..15
  uint32_t uniqueId = 0;   // 24 bits
  std::string data;
};

struct PalmResource {
  uint32_t type = 0;
  uint16_t id = 0;
  std::string data;
};

struct PalmDatabase {
  std::string name;
  uint16_t attributes = 0;
  uint16_t version = 0;
  uint32_t created = 0;  // seconds since 1904
  uint32_t modified = 0;
  uint32_t backedUp = 0;
  uint32_t modNumber = 0;
  uint32_t type = 0;
  uint32_t creator = 0;
  uint32_t uniqueIdSeed = 0;
  std::string appInfo;
  std::string sortInfo;
  std::vector<PalmRecord> records;      // record databases
  std::vector<PalmResource> resources;  // resource databases

  bool IsResource() const { return (attributes & kDbResource) != 0; }
  size_t EntryCount() const { return IsResource() ? resources.size() : records.size(); }
};

// A database name the handheld can hold: 1 to 31 characters, no NUL.
bool IsValidDatabaseName(const std::string& name);

// Record and resource edits. Each marks the database modified (time and
// modification number).
void MarkModified(PalmDatabase& db);
// Adds the record with a fresh unique ID, which is returned; 0 when the
// database is full (entry count or unique IDs exhausted).
uint32_t AddRecord(PalmDatabase& db, PalmRecord record);
PalmRecord* FindRecordById(PalmDatabase& db, uint32_t uniqueId);
int FindRecordIndex(const PalmDatabase& db, uint32_t uniqueId);  // -1 when absent
bool DeleteRecordById(PalmDatabase& db, uint32_t uniqueId);
PalmResource* FindResource(PalmDatabase& db, uint32_t type, uint16_t id);
// Adds the resource or replaces the one of the same type and id; false when full.
bool PutResource(PalmDatabase& db, PalmResource resource);

}  // namespace palm
