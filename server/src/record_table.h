// A user's records in the store, read and written one statement at a time
// through prepared statements. The first write begins the user's write
// transaction; Commit() ends it, and destroying the table without a commit
// rolls it back. A failed statement marks the table failed, so the
// transaction is not committed half-applied.
#pragma once

#include "storage.h"
#include "user_store.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace cvserver {

class RecordTable {
 public:
  explicit RecordTable(std::string user);
  ~RecordTable();
  bool Open(const std::string& dataDir, std::string& error);
  Storage& storage() { return storage_; }
  const std::string& user() const { return user_; }

  // Begins the write transaction if it has not begun; false on failure.
  bool Write();
  bool Commit(std::string& error);
  bool failed() const { return failed_; }
  void Fail() { failed_ = true; }

  std::optional<Record> ByGuid(const std::string& db, int64_t guid);
  std::optional<Record> ByLuid(const std::string& db, int64_t luid);
  std::optional<Record> UnmappedWithData(const std::string& db, const std::string& data);
  void Store(const std::string& db, const Record& record);
  // False when there is no such record (or the write failed).
  bool SetLuid(const std::string& db, int64_t guid, int64_t luid);
  void Erase(const std::string& db, int64_t guid);
  size_t Count(const std::string& db);
  size_t DataBytes();
  void ForEach(const std::string& db, const std::function<void(const Record&)>& visit);

  // Handheld records sent in the Sync being received, kept in a temporary
  // table; DropUnseen() removes the mapped records of `db` not among them.
  void Seen(const std::string& db, int64_t luid);
  bool WasSeen(const std::string& db, int64_t luid);
  size_t DropUnseen(const std::string& db);

 private:
  struct Statements;
  std::optional<Record> One(Statement& query);

  std::string user_;
  Storage storage_;
  std::unique_ptr<Transaction> transaction_;
  std::unique_ptr<Statements> sql_;
  bool failed_ = false;
};

}  // namespace cvserver
