// UserStore's reading and writing through the store.
#include "storage.h"
#include "user_store.h"

#include <algorithm>

namespace cvserver {

namespace {

const char* const kUserTables[] = {"users", "databases", "records", "queue", "installed"};

bool DeleteUserRows(Storage& storage, const std::string& user) {
  for (const char* table : kUserTables) {
    std::string sql = std::string("DELETE FROM ") + table +
                      (std::string(table) == "users" ? " WHERE name = ?" : " WHERE user = ?");
    Statement remove(storage, sql.c_str());
    if (!remove.Bind(1, user).Run()) return false;
  }
  return true;
}

bool LoadDatabases(Storage& storage, const std::string& user, std::map<std::string, Database>& dbs) {
  Statement databases(storage, "SELECT key, name, anchor, next_guid FROM databases WHERE user = ?");
  databases.Bind(1, user);
  int rc;
  while ((rc = databases.Step()) == SQLITE_ROW) {
    Database& db = dbs[databases.Text(0)];
    db.name = databases.Text(1);
    db.anchor = databases.OptionalInt(2);
    db.nextGuid = databases.Int(3);
  }
  if (rc != SQLITE_DONE) return false;
  Statement records(storage, "SELECT db, guid, luid, data FROM records WHERE user = ? ORDER BY db, guid");
  records.Bind(1, user);
  while ((rc = records.Step()) == SQLITE_ROW) {
    auto db = dbs.find(records.Text(0));
    if (db == dbs.end()) return false;
    db->second.Restore(Record{records.Int(1), records.OptionalInt(2), records.Text(3)});
  }
  return rc == SQLITE_DONE;
}

bool SaveDatabases(Storage& storage, const std::string& user, const std::map<std::string, Database>& dbs) {
  Statement database(storage, "INSERT INTO databases(user, key, name, anchor, next_guid) VALUES(?, ?, ?, ?, ?)");
  Statement record(storage, "INSERT INTO records(user, db, guid, luid, data) VALUES(?, ?, ?, ?, ?)");
  for (const auto& [key, db] : dbs) {
    database.Bind(1, user).Bind(2, key).Bind(3, db.name).Bind(5, db.nextGuid);
    if (db.anchor) database.Bind(4, *db.anchor);
    else database.BindNull(4);
    if (!database.Run()) return false;
    for (const Record& r : db.records) {
      record.Bind(1, user).Bind(2, key).Bind(3, r.guid).BindBlob(5, r.data);
      if (r.luid) record.Bind(4, *r.luid);
      else record.BindNull(4);
      if (!record.Run()) return false;
    }
  }
  return true;
}

}  // namespace

bool UserStore::Load(std::string& error) {
  Storage storage;
  if (!storage.Open(dataDir_, error)) return false;
  Statement next(storage, "SELECT next_change FROM users WHERE name = ?");
  if (next.Bind(1, user_).Step() == SQLITE_ROW) nextChange_ = next.Int(0);
  Statement queue(storage,
                  "SELECT id, op, db, guid, luid, to_db, new_guid, refusals FROM queue "
                  "WHERE user = ? ORDER BY id");
  queue.Bind(1, user_);
  int rc;
  while ((rc = queue.Step()) == SQLITE_ROW) {
    auto op = ChangeOpFromName(queue.Text(1));
    if (!op) break;
    int refusals = static_cast<int>(std::clamp<int64_t>(queue.Int(7), 0, Change::kMaxRefusals));
    queue_.push_back(Change{queue.Int(0), *op, queue.Text(2), queue.Int(3), queue.Int(4),
                            queue.Text(5), queue.Int(6), refusals});
  }
  Statement installed(storage, "SELECT file FROM installed WHERE user = ?");
  installed.Bind(1, user_);
  int irc;
  while ((irc = installed.Step()) == SQLITE_ROW) installed_.insert(installed.Text(0));
  if (rc != SQLITE_DONE || irc != SQLITE_DONE || !LoadDatabases(storage, user_, dbs_)) {
    error = "cannot read the data of " + user_ + " from " + Storage::FilePath(dataDir_);
    return false;
  }
  return true;
}

bool UserStore::Save(std::string& error) const {
  Storage storage;
  if (!storage.Open(dataDir_, error)) return false;
  Transaction transaction(storage);
  Statement user(storage, "INSERT INTO users(name, next_change) VALUES(?, ?)");
  Statement change(storage,
                   "INSERT INTO queue(user, id, op, db, guid, luid, to_db, new_guid, refusals) "
                   "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
  Statement installed(storage, "INSERT INTO installed(user, file) VALUES(?, ?)");
  bool ok = transaction.began() && DeleteUserRows(storage, user_) &&
            user.Bind(1, user_).Bind(2, nextChange_).Run() && SaveDatabases(storage, user_, dbs_);
  for (const Change& c : queue_)
    ok = ok && change.Bind(1, user_).Bind(2, c.id).Bind(3, ChangeOpName(c.op)).Bind(4, c.db)
                   .Bind(5, c.guid).Bind(6, c.luid).Bind(7, c.toDb).Bind(8, c.newGuid)
                   .Bind(9, int64_t{c.refusals}).Run();
  for (const auto& file : installed_) ok = ok && installed.Bind(1, user_).Bind(2, file).Run();
  if (!ok) {
    error = "cannot write the data of " + user_ + ": " + sqlite3_errmsg(storage.handle());
    return false;
  }
  return transaction.Commit(error);
}

bool UserStore::Erase(const std::string& dataDir, const std::string& user, std::string& error) {
  Storage storage;
  if (!storage.Open(dataDir, error)) return false;
  Transaction transaction(storage);
  if (!transaction.began() || !DeleteUserRows(storage, user)) {
    error = "cannot remove the data of " + user;
    return false;
  }
  return transaction.Commit(error);
}

}  // namespace cvserver
