// The Palm database file format (PDB for record databases, PRC for resource
// databases): a 78-byte big-endian header, an entry list, then the app-info
// block, the sort-info block and the entries' data in that order.
#pragma once
#include <string>
#include <string_view>

#include "palm/handheld/palm_database.h"

namespace palm {

constexpr size_t kHeaderSize = 78;
constexpr size_t kRecordEntrySize = 8;     // offset, attributes, 3-byte unique ID
constexpr size_t kResourceEntrySize = 10;  // type, id, offset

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

// Writes the database in the standard layout. False (with the reason) when it
// does not fit the format: a bad name, too many entries, over 4 GiB.
bool SerializeDatabase(const PalmDatabase& db, std::string& bytes, std::string& error);

}  // namespace palm
