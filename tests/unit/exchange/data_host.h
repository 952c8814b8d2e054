// A TestHost whose handheld holds databases of records in memory, addressed
// by the address texts the plug-in sends ("DBNAME:name.suffix;RECID:n;").
// Records are numbered from 11 up in each database; AddItem reports the
// number it gave. Every change is logged so tests can check what was done.
#pragma once
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "syncml/address.h"
#include "test_host.h"

// One stored record: its number within its database and its bytes, kept with an explicit length so
// NULs survive.
struct HeldRecord {
  int32_t id;
  std::string bytes;
};

// nextId only ever grows, so numbers are not reused: with records 11, 12 and 13, deleting 12 and
// then adding gives 14.
struct HeldDatabase {
  uint32_t created = 0;
  uint32_t modified = 0;
  std::vector<HeldRecord> records;
  int32_t nextId = 11;
};

class DataHost : public TestHost {
 public:
  // Lookups are exact map matches, so case counts: a database held as "Notes" is not found under
  // "notes".
  std::map<std::string, HeldDatabase> databases;  // by name before any "."
  std::vector<std::string> log;                   // "add uri len", "delete uri", ...
  std::vector<std::string> installed;             // full paths given to InstallFile
  std::vector<std::string> installedBytes;        // the files' contents when they were given
  // Any other value is returned without storing anything, and newRecordId is left unwritten.
  int32_t addResult = 200;       // what AddItem answers when the database exists
  // CountItems still counts that record, so a caller sees one more record than it can read.
  int32_t unreadableIndex = -1;  // ReadItemAt delivers nothing for this index
  // Counts ReleaseBuffer calls; with three records read through HandOut, a complete run ends at 3.
  int releasedBuffers = 0;

  // Creates the database or updates one that exists: the times are overwritten, but records are
  // appended, numbered from the current nextId. On a fresh map {"one","two","three"} becomes 11,
  // 12 and 13, which is why tests clear databases before each case.
  HeldDatabase& Database(const std::string& name, uint32_t created, uint32_t modified,
                         const std::vector<std::string>& records) {
    HeldDatabase& db = databases[name];
    db.created = created;
    db.modified = modified;
    for (const std::string& bytes : records) db.records.push_back({db.nextId++, bytes});
    return db;
  }

  // Returns the text after the first occurrence of key, up to the next ';' or the end of the text,
  // or "" when uri is null or key is absent. For example, "DBNAME:Notes.pdb;RECID:-1" with
  // "RECID:" gives "-1". strstr matches anywhere in the text, not only at a field start.
  static std::string Value(const char* uri, const char* key) {
    if (uri == nullptr) return "";
    const char* at = std::strstr(uri, key);
    if (at == nullptr) return "";
    at += std::strlen(key);
    const char* end = std::strchr(at, ';');
    return end ? std::string(at, end) : std::string(at);
  }
  // Takes the DBNAME value, or the whole text when it has no ':' at all, then cuts it at the first
  // '.'. For example, "DBNAME:Mail.pdb" gives "Mail" and "Notes" stays "Notes", while "APPID:1001"
  // gives "".
  static std::string DatabaseOf(const char* uri) {
    std::string name = Value(uri, "DBNAME:");
    if (name.empty() && uri != nullptr && std::strchr(uri, ':') == nullptr) name = uri;
    return name.substr(0, name.find('.'));
  }

  // The read is logged before the lookup, so failed reads show in the log too. On 200 the caller
  // owns the buffer until it calls ReleaseBuffer.
  int32_t ReadItem(const char* uri, void** data, int32_t* length) override {
    HeldRecord* record = Find(uri);
    log.push_back("read " + std::string(uri ? uri : ""));
    if (record == nullptr) return 404;
    HandOut(record->bytes, data, length);
    return 200;
  }
  // index is a position in the records vector, not a record number, so a delete shifts later
  // positions. A missing database, an out-of-range index and unreadableIndex all give 400.
  int32_t ReadItemAt(const char* databaseUri, int32_t index, void** data, int32_t* length,
                     ItemAddress* address) override {
    auto db = databases.find(DatabaseOf(databaseUri));
    if (db == databases.end() || index < 0 || index >= static_cast<int32_t>(db->second.records.size()) ||
        index == unreadableIndex)
      return 400;
    const HeldRecord& record = db->second.records[static_cast<size_t>(index)];
    HandOut(record.bytes, data, length);
    // Zeroing first leaves every field not set below at zero and ends the name strings; snprintf
    // cuts names to the field size.
    std::memset(address, 0, sizeof *address);
    std::snprintf(address->databaseName, sizeof address->databaseName, "%s", db->first.c_str());
    std::snprintf(address->databaseSuffix, sizeof address->databaseSuffix, "pdb");
    address->recordNumber = record.id;
    address->creator = 0x6D656D6F;     // "memo"
    address->recordType = 0x44415441;  // "DATA"
    return 200;
  }
  // free pairs with the malloc in HandOut.
  void ReleaseBuffer(void* buffer) override {
    ++releasedBuffers;
    std::free(buffer);
  }
  // An unknown database counts as 0, the same as an empty one.
  int32_t CountItems(const char* databaseUri) override {
    auto db = databases.find(DatabaseOf(databaseUri));
    return db == databases.end() ? 0 : static_cast<int32_t>(db->second.records.size());
  }
  // The log entry holds the data as raw text of length bytes and is written even when the add then
  // fails.
  int32_t AddItem(const char* uri, const void* data, int32_t length, int32_t* newRecordId) override {
    log.push_back("add " + std::string(uri ? uri : "") + " " + std::string(static_cast<const char*>(data), length));
    auto db = databases.find(DatabaseOf(uri));
    if (db == databases.end()) return 404;
    if (addResult != 200) return addResult;
    // The number is taken before the push, so the reported number is the stored record's number.
    const int32_t id = db->second.nextId++;
    db->second.records.push_back({id, std::string(static_cast<const char*>(data), static_cast<size_t>(length))});
    *newRecordId = id;
    return 200;
  }
  // The record comes only from the uri's RECID. atoi gives 0 when RECID is missing, and -1 for
  // "-1"; records made here start at 11, so both give 211 while the database itself exists.
  int32_t DeleteItem(const char* uri, int32_t) override {
    log.push_back("delete " + std::string(uri ? uri : ""));
    auto db = databases.find(DatabaseOf(uri));
    if (db == databases.end()) return 404;
    const int32_t id = std::atoi(Value(uri, "RECID:").c_str());
    auto& records = db->second.records;
    for (auto it = records.begin(); it != records.end(); ++it) {
      if (it->id == id) {
        records.erase(it);
        return 200;
      }
    }
    return 211;
  }
  // The bytes change in place, keeping the record's number and position. Only the uri is logged,
  // not the data.
  int32_t ReplaceItem(const char* uri, const void* data, int32_t length) override {
    log.push_back("replace " + std::string(uri ? uri : ""));
    HeldRecord* record = Find(uri);
    if (record == nullptr) return 404;
    record->bytes.assign(static_cast<const char*>(data), static_cast<size_t>(length));
    return 200;
  }
  // name goes through DatabaseOf, so "Notes.pdb" and "DBNAME:Notes.pdb" both work. On the return
  // of 1 the outputs are left untouched.
  int16_t GetDatabaseTimes(const char* name, uint32_t* created, uint32_t* modified) override {
    auto db = databases.find(DatabaseOf(name));
    if (db == databases.end()) return 1;
    *created = db->second.created;
    *modified = db->second.modified;
    return 0;
  }
  // The contents are read at the time of the call, so tests can compare them after the file is
  // deleted. The result is 0 even when the path cannot be read, which records empty contents.
  int32_t InstallFile(const char* fullPath) override {
    installed.emplace_back(fullPath);
    std::ifstream file(fullPath, std::ios::binary);
    installedBytes.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return 0;
  }

 private:
  // The pointer points into the vector and is only good until that database's records change.
  HeldRecord* Find(const char* uri) {
    auto db = databases.find(DatabaseOf(uri));
    if (db == databases.end()) return nullptr;
    const int32_t id = std::atoi(Value(uri, "RECID:").c_str());
    for (HeldRecord& record : db->second.records)
      if (record.id == id) return &record;
    return nullptr;
  }
  // The copy belongs to the caller until it passes it to ReleaseBuffer; length is the record's
  // size.
  static void HandOut(const std::string& bytes, void** data, int32_t* length) {
    void* copy = std::malloc(bytes.size() + 1);
    std::memcpy(copy, bytes.data(), bytes.size());
    *data = copy;
    *length = static_cast<int32_t>(bytes.size());
  }
};
