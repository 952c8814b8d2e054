#include "user_store.h"

#include "address.h"
#include "base64.h"
#include "text_files.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace cvserver {

namespace {
constexpr ChangeOp kOps[] = {ChangeOp::Add,  ChangeOp::Replace, ChangeOp::Delete,
                             ChangeOp::Copy, ChangeOp::Move,    ChangeOp::Get};

bool ParseDatabase(const std::string& text, Database& db, std::string& error) {
  for (const auto& line : SplitLines(text)) {
    auto w = SplitWords(line);
    if (w.empty() || w[0][0] == '#') continue;
    if (w[0] == "database" && w.size() == 2) {
      db.name = DecodeToken(w[1]);
    } else if (w[0] == "anchor" && w.size() == 2) {
      db.anchor = w[1] == "-" ? std::nullopt : ExactNumber(w[1]);
    } else if (w[0] == "next-guid" && w.size() == 2 && ExactNumber(w[1])) {
      db.nextGuid = *ExactNumber(w[1]);
    } else if (w[0] == "record" && w.size() == 4 && ExactNumber(w[1])) {
      Record r;
      r.guid = *ExactNumber(w[1]);
      if (w[2] != "-") r.luid = ExactNumber(w[2]);
      auto data = w[3] == "-" ? std::optional<std::string>("") : Base64Decode(w[3]);
      if ((w[2] != "-" && !r.luid) || !data) {
        error = "bad record line \"" + line + "\"";
        return false;
      }
      r.data = *data;
      db.Restore(std::move(r));
    } else {
      error = "unknown line \"" + line + "\"";
      return false;
    }
  }
  return !db.name.empty() || (error = "no database line", false);
}

std::string FormatDatabase(const Database& db) {
  std::string out = "# corvane-server database: record <guid> <handheld recid|-> <base64 data>\n";
  out += "database " + EncodeToken(db.name) + "\n";
  out += "anchor " + (db.anchor ? std::to_string(*db.anchor) : std::string("-")) + "\n";
  out += "next-guid " + std::to_string(db.nextGuid) + "\n";
  for (const auto& r : db.records) {
    std::string data = Base64Encode(r.data);
    out += "record " + std::to_string(r.guid) + " " +
           (r.luid ? std::to_string(*r.luid) : std::string("-")) + " " +
           (data.empty() ? std::string("-") : data) + "\n";
  }
  return out;
}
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

UserStore::UserStore(const std::string& dataDir, const std::string& user)
    : folder_(dataDir + "/users/" + SafeFileName(user)) {}

bool UserStore::Load(std::string& error) {
  std::error_code ec;
  if (!fs::is_directory(folder_, ec)) return true;  // nothing stored yet
  for (const auto& entry : fs::directory_iterator(folder_, ec)) {
    if (entry.path().extension() != ".db") continue;
    auto text = ReadWholeFile(entry.path().string());
    Database db;
    if (!text || !ParseDatabase(*text, db, error)) {
      error = entry.path().string() + ": " + (text ? error : "unreadable");
      return false;
    }
    dbs_[DatabaseKey(db.name)] = std::move(db);
  }
  if (auto text = ReadWholeFile(folder_ + "/queue")) {
    for (const auto& line : SplitLines(*text)) {
      auto w = SplitWords(line);
      if (w.empty() || w[0][0] == '#') continue;
      if (w[0] == "next-id" && w.size() == 2 && ExactNumber(w[1])) {
        nextChange_ = *ExactNumber(w[1]);
        continue;
      }
      auto op = w.size() == 7 || w.size() == 8 ? ChangeOpFromName(w[1]) : std::nullopt;
      auto refusals = w.size() == 8 ? ExactNumber(w[7]) : std::optional<int64_t>(0);
      auto id = ExactNumber(w[0]), guid = op ? ExactNumber(w[3]) : std::nullopt,
           luid = op ? ExactNumber(w[4]) : std::nullopt, newGuid = op ? ExactNumber(w[6]) : std::nullopt;
      if (!id || !op || !guid || !luid || !newGuid || !refusals || *refusals < 0) {
        error = folder_ + "/queue: bad line \"" + line + "\"";
        return false;
      }
      queue_.push_back(Change{*id, *op, DecodeToken(w[2]), *guid, *luid, DecodeToken(w[5]), *newGuid,
                              static_cast<int>(std::min<int64_t>(*refusals, Change::kMaxRefusals))});
    }
  }
  if (auto text = ReadWholeFile(folder_ + "/installed"))
    for (const auto& line : SplitLines(*text))
      if (!line.empty()) installed_.insert(line);
  return true;
}

bool UserStore::Save(std::string& error) const {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  for (const auto& [key, db] : dbs_) {
    std::string path = folder_ + "/" + SafeFileName(key) + ".db";
    if (!WriteFileAtomic(path, FormatDatabase(db))) {
      error = "cannot write " + path;
      return false;
    }
  }
  std::string queue = "# corvane-server queue: id op db guid handheld-recid to-db new-guid refusals\n";
  queue += "next-id " + std::to_string(nextChange_) + "\n";
  for (const auto& c : queue_)
    queue += std::to_string(c.id) + " " + ChangeOpName(c.op) + " " + EncodeToken(c.db) + " " +
             std::to_string(c.guid) + " " + std::to_string(c.luid) + " " + EncodeToken(c.toDb) +
             " " + std::to_string(c.newGuid) + " " + std::to_string(c.refusals) + "\n";
  std::string installed;
  for (const auto& name : installed_) installed += name + "\n";
  if (!WriteFileAtomic(folder_ + "/queue", queue) ||
      !WriteFileAtomic(folder_ + "/installed", installed)) {
    error = "cannot write in " + folder_;
    return false;
  }
  return true;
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
