// UserStore's reading and writing of everything but the records (record_table.h).
#include "change_queue.h"
#include "record_table.h"
#include "storage.h"
#include "user_store.h"

#include <algorithm>

namespace cvserver {

namespace {

// "users" identifies a user by its name column and the other tables by their user column;
// DeleteUserRows chooses the WHERE clause to match.
const char* const kUserTables[] = {"users", "databases", "records", "queue", "installed"};

// Returns false at the first statement that fails, and the tables after it are not tried.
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

// The record table is opened first, because the queue and every read go through its storage. A
// failed step while reading installed files or databases gives one error naming the user and the
// store file.
bool UserStore::Load(std::string& error) {
  if (!table_->Open(dataDir_, error)) return false;
  Storage& storage = table_->storage();
  queue_ = std::make_unique<ChangeQueue>(*table_);
  Statement installed(storage, "SELECT file FROM installed WHERE user = ?");
  installed.Bind(1, user_);
  int irc;
  while ((irc = installed.Step()) == SQLITE_ROW) installed_.insert(installed.Text(0));
  if (irc != SQLITE_DONE || !ReadDatabases()) {
    error = "cannot read the data of " + user_ + " from " + Storage::FilePath(dataDir_);
    return false;
  }
  return true;
}

// Databases stored meanwhile (by an administrator's change, say) are taken
// as stored; for those already known only the record counter can have moved.
bool UserStore::ReadDatabases() {
  Statement databases(table_->storage(),
                      "SELECT key, name, anchor, next_guid FROM databases WHERE user = ?");
  databases.Bind(1, user_);
  int rc;
  while ((rc = databases.Step()) == SQLITE_ROW) {
    auto known = dbs_.find(databases.Text(0));
    if (known != dbs_.end()) {
      // Keeps the larger counter. If memory says 7 and the store now says 9, the result is 9; if
      // the store says 5, it stays 7, so numbers already given out are not reused. The name and
      // anchor held in memory are kept.
      known->second.nextGuid = std::max(known->second.nextGuid, databases.Int(3));
      continue;
    }
    Database& db = Open(databases.Text(1));
    db.anchor = databases.OptionalInt(2);
    db.nextGuid = databases.Int(3);
  }
  // A failed step marks the table failed. The return reads that state, so an earlier failure also
  // gives false.
  if (rc != SQLITE_DONE) table_->Fail();
  return !table_->failed();
}

// The counters are read only after Write() has begun the transaction, so they are current for the
// numbers given out next.
bool UserStore::BeginWrite() { return table_->Write() && ReadDatabases(); }

bool UserStore::Save(std::string& error) {
  // If beginning the transaction or re-reading fails, nothing is written; Commit still runs and
  // supplies the error.
  if (!BeginWrite()) return table_->Commit(error);
  Storage& storage = table_->storage();
  Statement database(storage,
                     "INSERT OR REPLACE INTO databases(user, key, name, anchor, next_guid) "
                     "VALUES(?, ?, ?, ?, ?)");
  Statement installed(storage, "INSERT OR IGNORE INTO installed(user, file) VALUES(?, ?)");
  bool ok = true;
  for (const auto& [key, db] : dbs_) {
    // One statement is reused for every database, so all five parameters are rebound. The anchor
    // is bound to null when absent, so the previous database's anchor is not carried over.
    database.Bind(1, user_).Bind(2, key).Bind(3, db.name).Bind(5, db.nextGuid);
    if (db.anchor) database.Bind(4, *db.anchor);
    else database.BindNull(4);
    // Once ok is false, the && skips every further statement.
    ok = ok && database.Run();
  }
  // OR IGNORE lets the whole set be written every time. A file missing from installed_ is not
  // deleted here.
  for (const auto& file : installed_) ok = ok && installed.Bind(1, user_).Bind(2, file).Run();
  if (!ok) table_->Fail();
  return table_->Commit(error);
}

// Uses its own Storage, so no loaded UserStore is needed. The rows of every table are deleted
// inside one transaction and committed together.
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
