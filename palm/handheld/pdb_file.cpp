#include "palm/handheld/pdb_file.h"

#include <cstring>
#include <vector>

#include "palm/handheld/big_endian.h"

namespace palm {
namespace {

constexpr uint32_t kMaxFileSize = 0xFFFFFFFFu;

const unsigned char* Bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// One block of the file (app-info, sort-info or an entry) by its start. The
// name is put together only for a message: a file may list 65,535 entries.
struct Section {
  const char* kind;  // "app-info block", or "record " / "resource " before the number
  size_t number;     // the entry's index
  uint32_t offset;
  bool isEntry;
  std::string What() const { return isEntry ? kind + std::to_string(number) : kind; }
};

bool ParseHeader(std::string_view bytes, PalmDatabase& db, uint16_t& entries, std::string& error) {
  if (bytes.size() < kHeaderSize) {
    error = "truncated header: " + std::to_string(bytes.size()) + " bytes, a database needs at least " +
            std::to_string(kHeaderSize);
    return false;
  }
  const unsigned char* p = Bytes(bytes);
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
  if (ReadBig32(p + 72) != 0) {
    error = "chained record lists are not supported";
    return false;
  }
  entries = ReadBig16(p + 76);
  return true;
}

// Checks that every block starts inside the file, after the entry list, and
// not before the block in front of it; so no two blocks overlap.
bool CheckSections(const std::vector<Section>& sections, size_t listEnd, size_t fileSize, std::string& error) {
  for (size_t i = 0; i < sections.size(); ++i) {
    const Section& s = sections[i];
    if (s.offset < listEnd || s.offset > fileSize) {
      error = s.What() + " offset " + std::to_string(s.offset) + " is out of range (data lies between " +
              std::to_string(listEnd) + " and " + std::to_string(fileSize) + ")";
      return false;
    }
    if (i > 0 && s.offset < sections[i - 1].offset) {
      error = s.What() + " at offset " + std::to_string(s.offset) + " overlaps " + sections[i - 1].What() +
              " at offset " + std::to_string(sections[i - 1].offset);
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

size_t EntryListSize(const PalmDatabase& db, size_t entries) {
  return kHeaderSize + entries * (db.IsResource() ? kResourceEntrySize : kRecordEntrySize);
}

bool ParseDatabaseHeader(std::string_view head, uint64_t fileSize, PalmDatabase& db, size_t& entries,
                         std::string& error) {
  db = PalmDatabase{};
  uint16_t count = 0;
  size_t listEnd = 0;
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
  if (list.size() < listEnd) {
    error = "the entry list was not read whole";
    return false;
  }
  const unsigned char* p = Bytes(list);
  const bool resource = db.IsResource();
  const size_t entrySize = resource ? kResourceEntrySize : kRecordEntrySize;

  if (fileSize > kMaxFileSize) {
    error = "database exceeds 4 GiB";
    return false;
  }
  std::vector<Section> sections;
  sections.reserve(entries + 2);
  const uint32_t appInfoOffset = ReadBig32(p + 52);
  const uint32_t sortInfoOffset = ReadBig32(p + 56);
  if (appInfoOffset) sections.push_back({"app-info block", 0, appInfoOffset, false});
  if (sortInfoOffset) sections.push_back({"sort-info block", 0, sortInfoOffset, false});
  const size_t firstEntry = sections.size();
  const char* kind = resource ? "resource " : "record ";
  for (size_t i = 0; i < entries; ++i) {
    const unsigned char* e = p + kHeaderSize + i * entrySize;
    const uint32_t offset = resource ? ReadBig32(e + 6) : ReadBig32(e);
    sections.push_back({kind, i, offset, true});
  }
  if (!CheckSections(sections, listEnd, fileSize, error)) return false;

  // Each block runs up to the start of the next one, the last to the end.
  auto place = [&](size_t i) {
    const uint64_t end = i + 1 < sections.size() ? sections[i + 1].offset : fileSize;
    return BlockPlace{sections[i].offset, static_cast<uint32_t>(end - sections[i].offset)};
  };
  size_t next = 0;
  if (appInfoOffset) index.appInfo = place(next++);
  if (sortInfoOffset) index.sortInfo = place(next++);
  index.entries.resize(entries);
  for (size_t i = 0; i < entries; ++i) {
    const unsigned char* e = p + kHeaderSize + i * entrySize;
    EntryHead& entry = index.entries[i];
    const BlockPlace data = place(firstEntry + i);
    entry.offset = data.offset;
    entry.size = data.size;
    if (resource) {
      entry.type = ReadBig32(e);
      entry.id = ReadBig16(e + 4);
    } else {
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
  auto block = [&](uint32_t offset, uint32_t size) { return std::string(bytes.substr(offset, size)); };
  db.appInfo = block(index.appInfo.offset, index.appInfo.size);
  db.sortInfo = block(index.sortInfo.offset, index.sortInfo.size);
  for (const EntryHead& e : index.entries) {
    if (db.IsResource()) {
      db.resources.push_back({e.type, e.id, block(e.offset, e.size)});
    } else {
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
  const size_t listEnd = EntryListSize(db, count) + 2;
  bytes.clear();
  bytes.reserve(listEnd);
  bytes.append(db.name);
  bytes.append(kDbNameSize - db.name.size(), '\0');
  AppendBig16(bytes, db.attributes);
  AppendBig16(bytes, db.version);
  AppendBig32(bytes, db.created);
  AppendBig32(bytes, db.modified);
  AppendBig32(bytes, db.backedUp);
  AppendBig32(bytes, db.modNumber);
  uint64_t offset = listEnd;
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
    offset += e.size;
  }
  if (offset > kMaxFileSize) {
    error = "database exceeds 4 GiB";
    return false;
  }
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
      e.attributes = static_cast<uint8_t>((r.attributes & 0xF0) | (r.category & 0x0F));
    }
    return e;
  };
  if (DatabaseFileSize(db) > kMaxFileSize) {
    error = "database exceeds 4 GiB";
    return false;
  }
  if (!SerializeDatabaseHead(db, db.EntryCount(), entry, bytes, error)) return false;
  bytes.reserve(DatabaseFileSize(db));
  bytes += db.appInfo;
  bytes += db.sortInfo;
  for (const PalmResource& r : db.resources) bytes += r.data;
  for (const PalmRecord& r : db.records) bytes += r.data;
  return true;
}

}  // namespace palm
