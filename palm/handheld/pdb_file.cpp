/*
 * Converts between Palm database file bytes and their in-memory forms. Parsing reads the
 * big-endian header, checks that the entry list fits in the file, then walks the app-info block,
 * sort-info block and entries in file order through Sections. It checks that their offsets rise
 * and stay inside the file; each block's size is the gap to the next offset. ParseDatabaseIndex
 * yields only places, so entry data can be read on demand, while ParseDatabase copies every block
 * out of a whole file. Serializing writes the header and entry list with offsets laid out in that
 * same order, then the data.
 */
#include "palm/handheld/pdb_file.h"

#include <cstring>

#include "palm/handheld/big_endian.h"

namespace palm {
namespace {

// Offsets in the file are 32-bit, so a file may not go past the largest 32-bit value.
constexpr uint32_t kMaxFileSize = 0xFFFFFFFFu;

const unsigned char* Bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// The blocks of a file in their order (app-info, sort-info, then every
// entry), read where the header and entry list give them: a file may list
// 65,535 entries, and nothing is copied to check them.
class Sections {
 public:
  // Reads the app-info and sort-info offsets at header bytes 52 and 56; an offset of 0 means the
  // block is absent and takes no slot in the block order.
  Sections(const unsigned char* list, bool resource, size_t entries)
      : list_(list),
        resource_(resource),
        entries_(entries),
        appInfo_(ReadBig32(list + 52)),
        sortInfo_(ReadBig32(list + 56)),
        blocks_((appInfo_ ? 1 : 0) + (sortInfo_ ? 1 : 0)) {}

  bool HasAppInfo() const { return appInfo_ != 0; }
  bool HasSortInfo() const { return sortInfo_ != 0; }
  size_t count() const { return blocks_ + entries_; }
  size_t firstEntry() const { return blocks_; }
  const unsigned char* Entry(size_t n) const {
    return list_ + kHeaderSize + n * (resource_ ? kResourceEntrySize : kRecordEntrySize);
  }
  uint32_t Offset(size_t i) const {
    // Slot 0 is the app-info block when there is one, otherwise the sort-info block; slot 1 below
    // the entries can only be the sort-info block.
    if (i < blocks_) return i == 0 && appInfo_ ? appInfo_ : sortInfo_;
    const unsigned char* e = Entry(i - blocks_);
    // A resource entry holds type and id before its offset at byte 6, while a record entry starts
    // with its offset.
    return resource_ ? ReadBig32(e + 6) : ReadBig32(e);
  }
  std::string What(size_t i) const {
    if (i < blocks_) return i == 0 && appInfo_ ? "app-info block" : "sort-info block";
    return (resource_ ? "resource " : "record ") + std::to_string(i - blocks_);
  }
  // Each block runs up to the start of the next one, the last to the end.
  BlockPlace Place(size_t i, uint64_t fileSize) const {
    // The sizes assume offsets already checked to rise, as CheckSections does first. Example:
    // app-info at 100, no sort-info, record 0 at 150, record 1 at 200, file of 260 bytes: app-info
    // is 50 bytes, record 0 is 50 and record 1 is 60.
    const uint64_t end = i + 1 < count() ? Offset(i + 1) : fileSize;
    return BlockPlace{Offset(i), static_cast<uint32_t>(end - Offset(i))};
  }

 private:
  const unsigned char* list_;
  bool resource_;
  size_t entries_;
  uint32_t appInfo_;
  uint32_t sortInfo_;
  size_t blocks_;
};

bool ParseHeader(std::string_view bytes, PalmDatabase& db, uint16_t& entries, std::string& error) {
  if (bytes.size() < kHeaderSize) {
    error = "truncated header: " + std::to_string(bytes.size()) + " bytes, a database needs at least " +
            std::to_string(kHeaderSize);
    return false;
  }
  const unsigned char* p = Bytes(bytes);
  // The name must end with a NUL inside its 32-byte field; any bytes after that NUL are ignored.
  const void* terminator = std::memchr(p, 0, kDbNameSize);
  if (!terminator) {
    error = "database name is not terminated";
    return false;
  }
  db.name.assign(reinterpret_cast<const char*>(p), static_cast<const unsigned char*>(terminator) - p);
  if (db.name.empty()) {
    error = "database name is empty";
    return false;
  }
  db.attributes = ReadBig16(p + 32);
  db.version = ReadBig16(p + 34);
  db.created = ReadBig32(p + 36);
  db.modified = ReadBig32(p + 40);
  db.backedUp = ReadBig32(p + 44);
  db.modNumber = ReadBig32(p + 48);
  db.type = ReadBig32(p + 60);
  db.creator = ReadBig32(p + 64);
  db.uniqueIdSeed = ReadBig32(p + 68);
  // The four bytes at 72 link a further entry list; only files whose link is zero are read.
  if (ReadBig32(p + 72) != 0) {
    error = "chained record lists are not supported";
    return false;
  }
  entries = ReadBig16(p + 76);
  return true;
}

// Checks that every block starts inside the file, after the entry list, and
// not before the block in front of it; so no two blocks overlap.
bool CheckSections(const Sections& sections, size_t listEnd, uint64_t fileSize, std::string& error) {
  for (size_t i = 0; i < sections.count(); ++i) {
    const uint32_t offset = sections.Offset(i);
    // An offset equal to the file size is accepted and gives an empty last block.
    if (offset < listEnd || offset > fileSize) {
      error = sections.What(i) + " offset " + std::to_string(offset) + " is out of range (data lies between " +
              std::to_string(listEnd) + " and " + std::to_string(fileSize) + ")";
      return false;
    }
    // Equal neighbouring offsets are allowed and give a zero-size block.
    if (i > 0 && offset < sections.Offset(i - 1)) {
      error = sections.What(i) + " at offset " + std::to_string(offset) + " overlaps " + sections.What(i - 1) +
              " at offset " + std::to_string(sections.Offset(i - 1));
      return false;
    }
  }
  return true;
}

// The end of the entry list that follows the header; false when the file is
// too short to hold it.
bool EntryListEnd(const PalmDatabase& db, uint16_t entries, uint64_t fileSize, size_t& listEnd, std::string& error) {
  listEnd = EntryListSize(db, entries);
  if (listEnd <= fileSize) return true;
  error = "entry list truncated: " + std::to_string(entries) + " entries need " + std::to_string(listEnd) +
          " bytes, the file has " + std::to_string(fileSize);
  return false;
}

}  // namespace

// Covers the header and the entries only, not the two pad bytes that SerializeDatabaseHead adds.
size_t EntryListSize(const PalmDatabase& db, size_t entries) {
  return kHeaderSize + entries * (db.IsResource() ? kResourceEntrySize : kRecordEntrySize);
}

bool ParseDatabaseHeader(std::string_view head, uint64_t fileSize, PalmDatabase& db, size_t& entries,
                         std::string& error) {
  db = PalmDatabase{};
  uint16_t count = 0;
  size_t listEnd = 0;
  // Cutting head at the file size makes a file shorter than a header fail even when the buffer
  // holds more bytes. Only the list's length is checked here, not the offsets inside it.
  if (!ParseHeader(head.substr(0, fileSize), db, count, error) || !EntryListEnd(db, count, fileSize, listEnd, error)) {
    return false;
  }
  entries = count;
  return true;
}

bool ParseDatabaseIndex(std::string_view list, uint64_t fileSize, DatabaseIndex& index, std::string& error) {
  index = DatabaseIndex{};
  PalmDatabase& db = index.db;
  uint16_t entries = 0;
  if (!ParseHeader(list.substr(0, fileSize), db, entries, error)) return false;
  size_t listEnd = 0;
  if (!EntryListEnd(db, entries, fileSize, listEnd, error)) return false;
  // A caller that read only a prefix must pass at least the whole entry list, since Sections reads
  // the entries straight from this buffer.
  if (list.size() < listEnd) {
    error = "the entry list was not read whole";
    return false;
  }
  // Capping the file at the 32-bit limit keeps every block size computed by Place within 32 bits.
  if (fileSize > kMaxFileSize) {
    error = "database exceeds 4 GiB";
    return false;
  }
  const bool resource = db.IsResource();
  const Sections sections(Bytes(list), resource, entries);
  if (!CheckSections(sections, listEnd, fileSize, error)) return false;

  // next follows the slot numbers Sections uses, so a missing app-info block makes the sort-info
  // block slot 0.
  size_t next = 0;
  if (sections.HasAppInfo()) index.appInfo = sections.Place(next++, fileSize);
  if (sections.HasSortInfo()) index.sortInfo = sections.Place(next++, fileSize);
  index.entries.resize(entries);
  for (size_t i = 0; i < entries; ++i) {
    const unsigned char* e = sections.Entry(i);
    EntryHead& entry = index.entries[i];
    const BlockPlace data = sections.Place(sections.firstEntry() + i, fileSize);
    entry.offset = data.offset;
    entry.size = data.size;
    if (resource) {
      entry.type = ReadBig32(e);
      entry.id = ReadBig16(e + 4);
    } else {
      // The attribute byte is kept whole here; ParseDatabase splits it into attributes and
      // category.
      entry.attributes = e[4];
      entry.uniqueId = ReadBig24(e + 5);
    }
  }
  return true;
}

bool ParseDatabase(std::string_view bytes, PalmDatabase& db, std::string& error) {
  DatabaseIndex index;
  if (!ParseDatabaseIndex(bytes, bytes.size(), index, error)) {
    db = PalmDatabase{};
    return false;
  }
  db = std::move(index.db);
  // The substrings stay inside bytes because CheckSections bounded every offset, and so every
  // size, by the file size.
  auto block = [&](uint32_t offset, uint32_t size) { return std::string(bytes.substr(offset, size)); };
  db.appInfo = block(index.appInfo.offset, index.appInfo.size);
  db.sortInfo = block(index.sortInfo.offset, index.sortInfo.size);
  for (const EntryHead& e : index.entries) {
    if (db.IsResource()) {
      db.resources.push_back({e.type, e.id, block(e.offset, e.size)});
    } else {
      // Example: attribute byte 0x45 gives attributes 0x40 and category 5.
      db.records.push_back({static_cast<uint8_t>(e.attributes & 0xF0), static_cast<uint8_t>(e.attributes & 0x0F),
                            e.uniqueId, block(e.offset, e.size)});
    }
  }
  return true;
}

uint64_t DatabaseFileSize(bool resource, size_t entries, uint64_t dataBytes) {
  // The entry list is followed by two zero bytes, as Palm OS writes it.
  return kHeaderSize + entries * (resource ? kResourceEntrySize : kRecordEntrySize) + 2 + dataBytes;
}

uint64_t DatabaseFileSize(const PalmDatabase& db) {
  // Sums the data of both records and resources while the entry count takes only the kind the
  // attributes select, matching what SerializeDatabase appends.
  uint64_t data = db.appInfo.size() + db.sortInfo.size();
  for (const PalmResource& r : db.resources) data += r.data.size();
  for (const PalmRecord& r : db.records) data += r.data.size();
  return DatabaseFileSize(db.IsResource(), db.EntryCount(), data);
}

bool SerializeDatabaseHead(const PalmDatabase& db, size_t count, const std::function<EntryHead(size_t)>& entry,
                           std::string& bytes, std::string& error) {
  if (!IsValidDatabaseName(db.name)) {
    error = "database name must have 1 to " + std::to_string(kDbNameSize - 1) + " characters";
    return false;
  }
  if (count > kMaxEntries) {
    error = "too many entries: " + std::to_string(count);
    return false;
  }
  const bool resource = db.IsResource();
  // The first data byte follows the entry list and its two pad bytes. Example: with a 10-byte
  // app-info block and no sort-info, app-info sits at listEnd and record 0 at listEnd + 10.
  const size_t listEnd = EntryListSize(db, count) + 2;
  bytes.clear();
  bytes.reserve(listEnd);
  bytes.append(db.name);
  // Padding with NULs fills the 32-byte field and supplies the terminator, for which
  // IsValidDatabaseName guarantees room.
  bytes.append(kDbNameSize - db.name.size(), '\0');
  AppendBig16(bytes, db.attributes);
  AppendBig16(bytes, db.version);
  AppendBig32(bytes, db.created);
  AppendBig32(bytes, db.modified);
  AppendBig32(bytes, db.backedUp);
  AppendBig32(bytes, db.modNumber);
  uint64_t offset = listEnd;
  // An empty block is written as offset 0, which the parser reads as absent, so it takes no slot.
  AppendBig32(bytes, db.appInfo.empty() ? 0 : static_cast<uint32_t>(offset));
  offset += db.appInfo.size();
  AppendBig32(bytes, db.sortInfo.empty() ? 0 : static_cast<uint32_t>(offset));
  offset += db.sortInfo.size();
  AppendBig32(bytes, db.type);
  AppendBig32(bytes, db.creator);
  AppendBig32(bytes, db.uniqueIdSeed);
  AppendBig32(bytes, 0);  // no chained list
  AppendBig16(bytes, static_cast<uint16_t>(count));
  for (size_t i = 0; i < count; ++i) {
    const EntryHead e = entry(i);
    if (resource) {
      AppendBig32(bytes, e.type);
      AppendBig16(bytes, e.id);
      AppendBig32(bytes, static_cast<uint32_t>(offset));
    } else {
      AppendBig32(bytes, static_cast<uint32_t>(offset));
      bytes.push_back(static_cast<char>(e.attributes));
      AppendBig24(bytes, e.uniqueId & kMaxUniqueId);
    }
    // offset ends at the total file size, which is why the limit check follows the loop.
    offset += e.size;
  }
  if (offset > kMaxFileSize) {
    error = "database exceeds 4 GiB";
    return false;
  }
  // The two zero pad bytes after the entry list.
  AppendBig16(bytes, 0);
  return true;
}

bool SerializeDatabase(const PalmDatabase& db, std::string& bytes, std::string& error) {
  auto entry = [&db](size_t i) {
    EntryHead e;
    if (db.IsResource()) {
      const PalmResource& r = db.resources[i];
      e = EntryHead{0, static_cast<uint32_t>(r.data.size()), 0, r.type, r.id, 0};
    } else {
      const PalmRecord& r = db.records[i];
      e.size = static_cast<uint32_t>(r.data.size());
      e.uniqueId = r.uniqueId;
      // The category goes into the low four bits of the attribute byte; the record's flags keep
      // only their high four bits.
      e.attributes = static_cast<uint8_t>((r.attributes & 0xF0) | (r.category & 0x0F));
    }
    return e;
  };
  // Checked before building the head so an oversized database is rejected before the entry list is
  // written.
  if (DatabaseFileSize(db) > kMaxFileSize) {
    error = "database exceeds 4 GiB";
    return false;
  }
  if (!SerializeDatabaseHead(db, db.EntryCount(), entry, bytes, error)) return false;
  bytes.reserve(DatabaseFileSize(db));
  // Data must be appended in the order SerializeDatabaseHead assigned offsets: app-info,
  // sort-info, then entries.
  bytes += db.appInfo;
  bytes += db.sortInfo;
  for (const PalmResource& r : db.resources) bytes += r.data;
  for (const PalmRecord& r : db.records) bytes += r.data;
  return true;
}

}  // namespace palm
