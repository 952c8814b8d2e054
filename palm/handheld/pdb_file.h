// The Palm database file format (PDB for record databases, PRC for resource
// databases): a 78-byte big-endian header, an entry list, then the app-info
// block, the sort-info block and the entries' data in that order.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "palm/handheld/palm_database.h"

namespace palm {

constexpr size_t kHeaderSize = 78;
constexpr size_t kRecordEntrySize = 8;     // offset, attributes, 3-byte unique ID
constexpr size_t kResourceEntrySize = 10;  // type, id, offset

// One entry of the entry list, and where its data lies in the file.
struct EntryHead {
  uint32_t offset = 0;     // of its data in the file
  uint32_t size = 0;       // of its data
  uint32_t uniqueId = 0;   // record: 24 bits
  uint32_t type = 0;       // resource
  uint16_t id = 0;         // resource
  uint8_t attributes = 0;  // record: the attributes (high four bits) and category (low four)
  // Never set in a file's index: a holder that keeps an entry's data in
  // memory marks it so, and then `offset` is its own number for the data.
  bool inMemory = false;
};

// Where a block (app-info or sort-info) lies in the file; size 0 when absent.
struct BlockPlace {
  uint32_t offset = 0;
  uint32_t size = 0;
};

// A database file's header fields (in `db`, which holds no blocks and no
// entries), the places of its blocks and its entry list.
struct DatabaseIndex {
  PalmDatabase db;
  BlockPlace appInfo;
  BlockPlace sortInfo;
  std::vector<EntryHead> entries;
};

// Bytes the header and the entry list of `entries` entries take in a file
// of the database's kind.
size_t EntryListSize(const PalmDatabase& db, size_t entries);

// Reads the header and entry list of a database file of `fileSize` bytes
// whose first bytes are `list` (at least EntryListSize when the file has
// them). Every offset is checked against the file and against the blocks
// around it, so a damaged file gives false and a readable reason.
bool ParseDatabaseIndex(std::string_view list, uint64_t fileSize, DatabaseIndex& index, std::string& error);

// Reads a whole database file. Every offset and size is checked against the
// file, so a damaged or truncated file gives false and a readable reason.
bool ParseDatabase(std::string_view bytes, PalmDatabase& db, std::string& error);

// Reads the header of a database file of `fileSize` bytes whose first bytes
// (at least kHeaderSize when the file has them) are `head`: the header
// fields into `db`, the number of entries into `entries`. Checks that the
// entry list fits the file; the entries and blocks are not read.
bool ParseDatabaseHeader(std::string_view head, uint64_t fileSize, PalmDatabase& db, size_t& entries,
                         std::string& error);

// Size of the file SerializeDatabase writes for the database.
uint64_t DatabaseFileSize(const PalmDatabase& db);
// The same for a database of `entries` entries whose blocks and entries'
// data take `dataBytes`.
uint64_t DatabaseFileSize(bool resource, size_t entries, uint64_t dataBytes);

// Writes the header and entry list (with the two bytes that end it) of a
// database in the standard layout: db's header fields and blocks, and
// `count` entries described by entry(i) (its offset is not used), whose
// data follow the blocks in that order. False (with the reason) when the
// database does not fit the format: a bad name, too many entries, over 4 GiB.
bool SerializeDatabaseHead(const PalmDatabase& db, size_t count, const std::function<EntryHead(size_t)>& entry,
                           std::string& bytes, std::string& error);

// Writes the database in the standard layout; false as SerializeDatabaseHead.
bool SerializeDatabase(const PalmDatabase& db, std::string& bytes, std::string& error);

}  // namespace palm
