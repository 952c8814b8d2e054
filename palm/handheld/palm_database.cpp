/*
 * Edits an in-memory PalmDatabase. New record IDs are handed out above every ID in use, records
 * are found by linear search on unique ID, and resources are keyed by type and id. Every
 * successful edit stamps the modification time and bumps the modification number through
 * MarkModified.
 */
#include "palm/handheld/palm_database.h"

#include <algorithm>

#include "palm/handheld/palm_time.h"

namespace palm {

bool IsValidDatabaseName(const std::string& name) {
  // Shorter than kDbNameSize so that the name plus its terminator fits the 32-byte field.
  return !name.empty() && name.size() < kDbNameSize && name.find('\0') == std::string::npos;
}

void MarkModified(PalmDatabase& db) {
  db.modified = PalmNow();
  ++db.modNumber;
}

uint32_t AddRecord(PalmDatabase& db, PalmRecord record) {
  if (db.records.size() >= kMaxEntries) return 0;
  // The seed may lag behind IDs that another tool handed out, so a new ID is
  // always above both the seed and every ID in use.
  uint32_t next = std::max<uint32_t>(db.uniqueIdSeed, 1);
  for (const PalmRecord& r : db.records) next = std::max(next, r.uniqueId + 1);
  // Example: seed 5 and IDs 3 and 9 give 10, and the seed becomes 11. Because next starts at no
  // less than 1, 0 is never an ID and can signal failure.
  if (next > kMaxUniqueId) return 0;
  record.uniqueId = next;
  db.uniqueIdSeed = next + 1;
  db.records.push_back(std::move(record));
  MarkModified(db);
  return next;
}

int FindRecordIndex(const PalmDatabase& db, uint32_t uniqueId) {
  for (size_t i = 0; i < db.records.size(); ++i) {
    if (db.records[i].uniqueId == uniqueId) return static_cast<int>(i);
  }
  return -1;
}

PalmRecord* FindRecordById(PalmDatabase& db, uint32_t uniqueId) {
  const int index = FindRecordIndex(db, uniqueId);
  return index < 0 ? nullptr : &db.records[static_cast<size_t>(index)];
}

bool DeleteRecordById(PalmDatabase& db, uint32_t uniqueId) {
  const int index = FindRecordIndex(db, uniqueId);
  if (index < 0) return false;
  // Erasing keeps the remaining records in order.
  db.records.erase(db.records.begin() + index);
  MarkModified(db);
  return true;
}

PalmResource* FindResource(PalmDatabase& db, uint32_t type, uint16_t id) {
  for (PalmResource& r : db.resources) {
    if (r.type == type && r.id == id) return &r;
  }
  return nullptr;
}

bool PutResource(PalmDatabase& db, PalmResource resource) {
  if (PalmResource* existing = FindResource(db, resource.type, resource.id)) {
    // Replacing keeps the resource's position and swaps only its data, so it succeeds even when
    // the database is full.
    existing->data = std::move(resource.data);
  } else {
    if (db.resources.size() >= kMaxEntries) return false;
    db.resources.push_back(std::move(resource));
  }
  MarkModified(db);
  return true;
}

}  // namespace palm
