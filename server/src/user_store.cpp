/*
 * Serves one user's databases, each found by a lower-cased key, over a single RecordTable that
 * holds the records of all of them. Each Database passes its queries and changes to that table
 * with its own key and hands out server guids from its nextGuid counter. UserStore owns the table,
 * creates Database entries on Open, and passes the seen-luid calls through by key.
 */
#include "user_store.h"

#include "change_queue.h"
#include "record_table.h"
#include "text_files.h"

#include <algorithm>

namespace cvserver {

namespace {
// Lists every ChangeOp, in the order ChangeOpFromName tries them.
constexpr ChangeOp kOps[] = {ChangeOp::Add,  ChangeOp::Replace, ChangeOp::Delete,
                             ChangeOp::Copy, ChangeOp::Move,    ChangeOp::Get};
}  // namespace

const char* ChangeOpName(ChangeOp op) {
  switch (op) {
    case ChangeOp::Add: return "add";
    case ChangeOp::Replace: return "replace";
    case ChangeOp::Delete: return "delete";
    case ChangeOp::Copy: return "copy";
    case ChangeOp::Move: return "move";
    case ChangeOp::Get: return "get";
  }
  // Reached only for a value outside the named enumerators.
  return "?";
}

std::optional<ChangeOp> ChangeOpFromName(const std::string& name) {
  for (ChangeOp op : kOps)
    if (name == ChangeOpName(op)) return op;
  return std::nullopt;
}

// The key is the part before the first ".", lower-cased: "Memo.DB" gives "memo", and a name
// without "." is used whole.
std::string DatabaseKey(const std::string& name) { return Lower(name.substr(0, name.find('.'))); }

bool UsableDatabaseName(const std::string& name) {
  return !name.empty() && name[0] != '.' && name.size() <= 64;
}

std::optional<Record> Database::ByGuid(int64_t guid) const { return table_->ByGuid(key_, guid); }

std::optional<Record> Database::ByLuid(int64_t luid) const { return table_->ByLuid(key_, luid); }

std::optional<Record> Database::UnmappedWithData(const std::string& data) const {
  return table_->UnmappedWithData(key_, data);
}

Record Database::Insert(std::string data) {
  // The guid is taken from nextGuid, which then rises by one; the new record has no luid until
  // SetLuid maps one to it.
  Record r{nextGuid++, std::nullopt, std::move(data)};
  table_->Store(key_, r);
  return r;
}

void Database::Store(const Record& record) { table_->Store(key_, record); }

bool Database::SetLuid(int64_t guid, int64_t luid) { return table_->SetLuid(key_, guid, luid); }

void Database::Erase(int64_t guid) { table_->Erase(key_, guid); }

size_t Database::Count() const { return table_->Count(key_); }

void Database::ForEach(const std::function<void(const Record&)>& visit) const {
  table_->ForEach(key_, visit);
}

std::vector<Record> Database::Records() const {
  std::vector<Record> all;
  ForEach([&](const Record& r) { all.push_back(r); });
  return all;
}

UserStore::UserStore(std::string dataDir, std::string user)
    : dataDir_(std::move(dataDir)), user_(std::move(user)), table_(new RecordTable(user_)) {}

UserStore::~UserStore() = default;
UserStore::UserStore(UserStore&&) noexcept = default;
UserStore& UserStore::operator=(UserStore&&) noexcept = default;

Database* UserStore::Find(const std::string& name) {
  auto it = dbs_.find(DatabaseKey(name));
  return it == dbs_.end() ? nullptr : &it->second;
}

bool UserStore::MayOpen(const std::string& name, size_t maxDatabases) {
  // A database that is already open is always allowed; a new one only while fewer than
  // maxDatabases exist.
  return Find(name) || dbs_.size() < maxDatabases;
}

size_t UserStore::DataBytes() const { return table_->DataBytes(); }

Database& UserStore::Open(const std::string& name) {
  std::string key = DatabaseKey(name);
  Database& db = dbs_[key];
  // An empty name marks an entry that operator[] has just made; a later Open with another spelling
  // of the same key keeps the first name.
  if (db.name.empty()) {
    db.name = name;
    db.table_ = table_.get();
    db.key_ = key;
  }
  return db;
}

void UserStore::Seen(const std::string& key, int64_t luid) { table_->Seen(key, luid); }

bool UserStore::WasSeen(const std::string& key, int64_t luid) { return table_->WasSeen(key, luid); }

size_t UserStore::DropUnseen(const std::string& key) { return table_->DropUnseen(key); }

}  // namespace cvserver
