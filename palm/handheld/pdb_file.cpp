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

// One block of the file (app-info, sort-info or an entry) by its start.
struct Section {
  std::string what;
  uint32_t offset;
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
      error = s.what + " offset " + std::to_string(s.offset) + " is out of range (data lies between " +
              std::to_string(listEnd) + " and " + std::to_string(fileSize) + ")";
      return false;
    }
    if (i > 0 && s.offset < sections[i - 1].offset) {
      error = s.what + " at offset " + std::to_string(s.offset) + " overlaps " + sections[i - 1].what +
              " at offset " + std::to_string(sections[i - 1].offset);
      return false;
    }
  }
  return true;
}

// The end of the entry list that follows the header; false when the file is
// too short to hold it.
bool EntryListEnd(const PalmDatabase& db, uint16_t entries, uint64_t fileSize, size_t& listEnd, std::string& error) {
  listEnd = kHeaderSize + entries * (db.IsResource() ? kResourceEntrySize : kRecordEntrySize);
  if (listEnd <= fileSize) return true;
  error = "entry list truncated: " + std::to_string(entries) + " entries need " + std::to_string(listEnd) +
          " bytes, the file has " + std::to_string(fileSize);
  return false;
}

}  // namespace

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

bool ParseDatabase(std::string_view bytes, PalmDatabase& db, std::string& error) {
  db = PalmDatabase{};
  uint16_t entries = 0;
  if (!ParseHeader(bytes, db, entries, error)) return false;
  const unsigned char* p = Bytes(bytes);
  const bool resource = db.IsResource();
  const size_t entrySize = resource ? kResourceEntrySize : kRecordEntrySize;
  size_t listEnd = 0;
  if (!EntryListEnd(db, entries, bytes.size(), listEnd, error)) return false;

  std::vector<Section> sections;
  const uint32_t appInfoOffset = ReadBig32(p + 52);
  const uint32_t sortInfoOffset = ReadBig32(p + 56);
  if (appInfoOffset) sections.push_back({"app-info block", appInfoOffset});
  if (sortInfoOffset) sections.push_back({"sort-info block", sortInfoOffset});
  const size_t firstEntry = sections.size();
  const char* kind = resource ? "resource " : "record ";
  for (size_t i = 0; i < entries; ++i) {
    const unsigned char* e = p + kHeaderSize + i * entrySize;
    const uint32_t offset = resource ? ReadBig32(e + 6) : ReadBig32(e);
    sections.push_back({kind + std::to_string(i), offset});
  }
  if (!CheckSections(sections, listEnd, bytes.size(), error)) return false;

  // Each block runs up to the start of the next one, the last to the end.
  auto block = [&](size_t i) {
    const size_t end = i + 1 < sections.size() ? sections[i + 1].offset : bytes.size();
    return std::string(bytes.substr(sections[i].offset, end - sections[i].offset));
  };
  size_t next = 0;
  if (appInfoOffset) db.appInfo = block(next++);
  if (sortInfoOffset) db.sortInfo = block(next++);
  for (size_t i = 0; i < entries; ++i) {
    const unsigned char* e = p + kHeaderSize + i * entrySize;
    if (resource) {
      db.resources.push_back({ReadBig32(e), ReadBig16(e + 4), block(firstEntry + i)});
    } else {
      PalmRecord r;
      r.attributes = e[4] & 0xF0;
      r.category = e[4] & 0x0F;
      r.uniqueId = ReadBig24(e + 5);
      r.data = block(firstEntry + i);
      db.records.push_back(std::move(r));
    }
  }
  return true;
}

uint64_t DatabaseFileSize(const PalmDatabase& db) {
  const bool resource = db.IsResource();
  // The entry list is followed by two zero bytes, as Palm OS writes it.
  uint64_t total = kHeaderSize + db.EntryCount() * (resource ? kResourceEntrySize : kRecordEntrySize) + 2 +
                   db.appInfo.size() + db.sortInfo.size();
  if (resource) {
    for (const PalmResource& r : db.resources) total += r.data.size();
  } else {
    for (const PalmRecord& r : db.records) total += r.data.size();
  }
  return total;
}

bool SerializeDatabase(const PalmDatabase& db, std::string& bytes, std::string& error) {
  if (!IsValidDatabaseName(db.name)) {
    error = "database name must have 1 to " + std::to_string(kDbNameSize - 1) + " characters";
    return false;
  }
  const bool resource = db.IsResource();
  const size_t entries = db.EntryCount();
  if (entries > kMaxEntries) {
    error = "too many entries: " + std::to_string(entries);
    return false;
  }
  const size_t listEnd = kHeaderSize + entries * (resource ? kResourceEntrySize : kRecordEntrySize) + 2;
  const uint64_t total = DatabaseFileSize(db);
  if (total > kMaxFileSize) {
    error = "database exceeds 4 GiB";
    return false;
  }

  bytes.clear();
  bytes.reserve(total);
  bytes.append(db.name);
  bytes.append(kDbNameSize - db.name.size(), '\0');
  AppendBig16(bytes, db.attributes);
  AppendBig16(bytes, db.version);
  AppendBig32(bytes, db.created);
  AppendBig32(bytes, db.modified);
  AppendBig32(bytes, db.backedUp);
  AppendBig32(bytes, db.modNumber);
  uint32_t offset = static_cast<uint32_t>(listEnd);
  AppendBig32(bytes, db.appInfo.empty() ? 0 : offset);
  offset += static_cast<uint32_t>(db.appInfo.size());
  AppendBig32(bytes, db.sortInfo.empty() ? 0 : offset);
  offset += static_cast<uint32_t>(db.sortInfo.size());
  AppendBig32(bytes, db.type);
  AppendBig32(bytes, db.creator);
  AppendBig32(bytes, db.uniqueIdSeed);
  AppendBig32(bytes, 0);  // no chained list
  AppendBig16(bytes, static_cast<uint16_t>(entries));
  if (resource) {
    for (const PalmResource& r : db.resources) {
      AppendBig32(bytes, r.type);
      AppendBig16(bytes, r.id);
      AppendBig32(bytes, offset);
      offset += static_cast<uint32_t>(r.data.size());
    }
  } else {
    for (const PalmRecord& r : db.records) {
      AppendBig32(bytes, offset);
      bytes.push_back(static_cast<char>((r.attributes & 0xF0) | (r.category & 0x0F)));
      AppendBig24(bytes, r.uniqueId & kMaxUniqueId);
      offset += static_cast<uint32_t>(r.data.size());
    }
  }
  AppendBig16(bytes, 0);
  bytes += db.appInfo;
  bytes += db.sortInfo;
  if (resource) {
    for (const PalmResource& r : db.resources) bytes += r.data;
  } else {
    for (const PalmRecord& r : db.records) bytes += r.data;
  }
  return true;
}

}  // namespace palm
