#include "user_store.h"

#include "text_files.h"

#include <algorithm>

namespace cvserver {

namespace {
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
  return "?";
}

std::optional<ChangeOp> ChangeOpFromName(const std::string& name) {
  for (ChangeOp op : kOps)
    if (name == ChangeOpName(op)) return op;
  return std::nullopt;
}

std::string DatabaseKey(const std::string& name) { return Lower(name.substr(0, name.find('.'))); }

bool UsableDatabaseName(const std::string& name) {
  return !name.empty() && name[0] != '.' && name.size() <= 64;
}

Record* Database::ByGuid(int64_t guid) {
  auto it = byGuid_.find(guid);
  return it == byGuid_.end() ? nullptr : &records[it->second];
}

Record* Database::ByLuid(int64_t luid) {
  auto it = byLuid_.find(luid);
  return it == byLuid_.end() ? nullptr : &records[it->second];
}

void Database::Index(size_t position) {
  const Record& r = records[position];
  byGuid_[r.guid] = position;
  if (r.luid) byLuid_[*r.luid] = position;
}

Record& Database::Insert(std::string data) {
  return Restore(Record{nextGuid++, std::nullopt, std::move(data)});
}

Record& Database::Restore(Record record) {
  records.push_back(std::move(record));
  Index(records.size() - 1);
  return records.back();
}

void Database::SetLuid(Record& record, int64_t luid) {
  if (record.luid) {
    auto it = byLuid_.find(*record.luid);
    if (it != byLuid_.end() && &records[it->second] == &record) byLuid_.erase(it);
  }
  record.luid = luid;
  byLuid_[luid] = static_cast<size_t>(&record - records.data());
}

size_t Database::EraseIf(const std::function<bool(const Record&)>& drop) {
  size_t removed = std::erase_if(records, drop);
  if (removed == 0) return 0;
  byGuid_.clear();
  byLuid_.clear();
  for (size_t i = 0; i < records.size(); ++i) Index(i);
  return removed;
}

Database* UserStore::Find(const std::string& name) {
  auto it = dbs_.find(DatabaseKey(name));
  return it == dbs_.end() ? nullptr : &it->second;
}

bool UserStore::MayOpen(const std::string& name, size_t maxDatabases) {
  return Find(name) || dbs_.size() < maxDatabases;
}

size_t UserStore::DataBytes() const {
  size_t bytes = 0;
  for (const auto& entry : dbs_)
    for (const auto& r : entry.second.records) bytes += r.data.size();
  return bytes;
}

Database& UserStore::Open(const std::string& name) {
  Database& db = dbs_[DatabaseKey(name)];
  if (db.name.empty()) db.name = name;
  return db;
}

Change& UserStore::Queue(Change change) {
  change.id = nextChange_++;
  queue_.push_back(std::move(change));
  return queue_.back();
}

void UserStore::Dequeue(int64_t id) {
  std::erase_if(queue_, [id](const Change& c) { return c.id == id; });
}

void UserStore::ForgetPending(const std::string& key, int64_t guid) {
  std::erase_if(queue_, [&](const Change& c) {
    return c.db == key && c.guid == guid && (c.op == ChangeOp::Add || c.op == ChangeOp::Replace);
  });
}

Change* UserStore::QueuedChange(int64_t id) {
  for (auto& c : queue_)
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace cvserver
