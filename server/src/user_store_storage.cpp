// UserStore's reading and writing of everything but the records (record_table.h).
#include "record_table.h"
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

}  // namespace

bool UserStore::Load(std::string& error) {
  if (!table_->Open(dataDir_, error)) return false;
  Storage& storage = table_->storage();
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
  Statement databases(storage, "SELECT key, name, anchor, next_guid FROM databases WHERE user = ?");
  databases.Bind(1, user_);
  int drc;
  while ((drc = databases.Step()) == SQLITE_ROW) {
    Database& db = Open(databases.Text(1));
    db.anchor = databases.OptionalInt(2);
    db.nextGuid = databases.Int(3);
  }
  if (rc != SQLITE_DONE || irc != SQLITE_DONE || drc != SQLITE_DONE) {
    error = "cannot read the data of " + user_ + " from " + Storage::FilePath(dataDir_);
    return false;
  }
  return true;
}

bool UserStore::Save(std::string& error) {
  if (!table_->Write()) return table_->Commit(error);
  Storage& storage = table_->storage();
  Statement user(storage, "INSERT OR REPLACE INTO users(name, next_change) VALUES(?, ?)");
  Statement database(storage,
                     "INSERT OR REPLACE INTO databases(user, key, name, anchor, next_guid) "
                     "VALUES(?, ?, ?, ?, ?)");
  Statement change(storage,
                   "INSERT OR REPLACE INTO queue(user, id, op, db, guid, luid, to_db, new_guid, "
                   "refusals) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
  Statement installed(storage, "INSERT INTO installed(user, file) VALUES(?, ?)");
  Statement dropChange(storage, "DELETE FROM queue WHERE user = ? AND id = ?");
  Statement dropInstalled(storage, "DELETE FROM installed WHERE user = ?");
  bool ok = user.Bind(1, user_).Bind(2, nextChange_).Run() && dropInstalled.Bind(1, user_).Run();
  for (int64_t id : queueDropped_) ok = ok && dropChange.Bind(1, user_).Bind(2, id).Run();
  for (const auto& [key, db] : dbs_) {
    database.Bind(1, user_).Bind(2, key).Bind(3, db.name).Bind(5, db.nextGuid);
    if (db.anchor) database.Bind(4, *db.anchor);
    else database.BindNull(4);
    ok = ok && database.Run();
  }
  for (const Change& c : queue_)
    ok = ok && (!queueWritten_.count(c.id) ||
                change.Bind(1, user_).Bind(2, c.id).Bind(3, ChangeOpName(c.op)).Bind(4, c.db)
                   .Bind(5, c.guid).Bind(6, c.luid).Bind(7, c.toDb).Bind(8, c.newGuid)
                   .Bind(9, int64_t{c.refusals}).Run());
  for (const auto& file : installed_) ok = ok && installed.Bind(1, user_).Bind(2, file).Run();
  if (!ok) table_->Fail();
  if (!table_->Commit(error)) return false;
  queueWritten_.clear();
  queueDropped_.clear();
  return true;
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
