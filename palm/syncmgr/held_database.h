// A database held open during a HotSync. Its header fields and blocks are in
// memory, its entries are the file's index of where their data lie: an
// entry is read from the file when asked for, and only an entry changed or
// added during the HotSync keeps its bytes in memory. So what a HotSync holds
// grows with the entries it changes, not with the size of the database.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "palm/handheld/database_file.h"
#include "palm/handheld/pdb_file.h"

namespace palm::syncmgr {

// Palm OS records and resources stay below 64 KiB.
constexpr uint32_t kMaxEntrySize = 0xFFFF;

struct HeldDatabase {
  PalmDatabase db;                 // header fields and blocks; no records or resources
  std::vector<EntryHead> entries;  // in the file at offset, or inMemory: in given[offset]
  std::vector<std::string> given;  // bytes added or replaced during this HotSync
  DatabaseFile file;               // the file it was opened from (none for a database created now)
  bool changed = false;            // not yet written back
  uint64_t storedSize = 0;         // its file on the handheld, as read or last written
  uint64_t size = 0;               // the size its file would have now
  uint32_t nextId = 0;             // the next fresh unique ID; 0 until the first add
};

// Takes over a parsed file's index (the file stays open in held.file).
void TakeIndex(HeldDatabase& held, DatabaseIndex index);
// Copies the entry's bytes (entry.size of them) into `out`; false when the
// file cannot give them.
bool ReadEntryData(HeldDatabase& held, const EntryHead& entry, char* out);
// Index of the record with that unique ID, of the resource of that type and
// id; -1 when absent.
int FindRecordEntry(const HeldDatabase& held, uint32_t uniqueId);
int FindResourceEntry(const HeldDatabase& held, uint32_t type, uint16_t id);
// The unique ID a new record gets: above both the seed and every ID in use.
uint32_t NextUniqueId(const HeldDatabase& held);
// Gives the entry new bytes, kept in memory until written back; a new entry
// is then appended to held.entries by the caller.
void SetEntryData(HeldDatabase& held, EntryHead& entry, std::string data);
// Removes the entry at that index, and its bytes from memory.
void DropEntry(HeldDatabase& held, size_t index);
// The header and entry list of the database's file in the standard layout;
// false (with the reason) when the database does not fit the format.
bool DatabaseHead(const HeldDatabase& held, std::string& head, std::string& error);
// Writes the database's file to `out`, piece by piece: `head`, the blocks
// and the entries, the unchanged ones copied from the file they were read from.
bool WriteDatabase(HeldDatabase& held, const std::string& head, platform::FileHandle out);

}  // namespace palm::syncmgr
