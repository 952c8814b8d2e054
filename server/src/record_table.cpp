/*
 * Reads and writes one user's records through SQL statements prepared once in Open and reused with
 * bind and reset. Reads run directly. Each write first calls Write, which opens a single
 * transaction lazily and makes failed_ sticky, and Commit ends that transaction. A per-connection
 * temporary table records the handheld numbers seen during a Sync, so DropUnseen can remove mapped
 * records the handheld no longer has. Any failed step sets failed_, and Commit then refuses and
 * reports the error.
 */
#include "record_table.h"

namespace cvserver {

namespace {
// Every lookup returns guid, luid and data in this order, which One and ForEach read as columns 0,
// 1 and 2. User and db are always parameters 1 and 2.
constexpr char kColumns[] = "SELECT guid, luid, data FROM records WHERE user = ? AND db = ? ";
std::string Select(const char* rest) { return std::string(kColumns) + rest; }
}  // namespace

struct RecordTable::Statements {
  explicit Statements(Storage& s)
      : byGuid(s, Select("AND guid = ?").c_str()),
        byLuid(s, Select("AND luid = ? LIMIT 1").c_str()),
        unmapped(s, Select("AND luid IS NULL AND data = ? LIMIT 1").c_str()),
        all(s, Select("ORDER BY guid").c_str()),
        store(s, "INSERT OR REPLACE INTO records(user, db, guid, luid, data) VALUES(?, ?, ?, ?, ?)"),
        setLuid(s, "UPDATE records SET luid = ? WHERE user = ? AND db = ? AND guid = ?"),
        erase(s, "DELETE FROM records WHERE user = ? AND db = ? AND guid = ?"),
        count(s, "SELECT COUNT(*) FROM records WHERE user = ? AND db = ?"),
        bytes(s, "SELECT COALESCE(SUM(LENGTH(data)), 0) FROM records WHERE user = ?"),
        seen(s, "INSERT OR IGNORE INTO temp.seen(db, luid) VALUES(?, ?)"),
        wasSeen(s, "SELECT 1 FROM temp.seen WHERE db = ? AND luid = ?"),
        dropUnseen(s, "DELETE FROM records WHERE user = ? AND db = ? AND luid IS NOT NULL AND "
                      "luid NOT IN (SELECT luid FROM temp.seen WHERE db = ?)"),
        forgetSeen(s, "DELETE FROM temp.seen WHERE db = ?") {}
  // False when any statement failed to prepare.
  bool ok() const {
    for (const Statement* s : {&byGuid, &byLuid, &unmapped, &all, &store, &setLuid, &erase, &count,
                               &bytes, &seen, &wasSeen, &dropUnseen, &forgetSeen})
      if (!s->ok()) return false;
    return true;
  }
  Statement byGuid, byLuid, unmapped, all, store, setLuid, erase, count, bytes, seen, wasSeen,
      dropUnseen, forgetSeen;
};

RecordTable::RecordTable(std::string user) : user_(std::move(user)) {}

RecordTable::~RecordTable() {
  sql_.reset();  // statements go before the transaction is rolled back
  transaction_.reset();
}

bool RecordTable::Open(const std::string& dataDir, std::string& error) {
  if (!storage_.Open(dataDir, error)) return false;
  // The temporary table must exist before Statements is built, because statements naming temp.seen
  // cannot be prepared without it.
  if (!storage_.Exec("CREATE TEMP TABLE IF NOT EXISTS seen(db TEXT NOT NULL, luid INTEGER NOT NULL, "
                     "PRIMARY KEY(db, luid))",
                     error))
    return false;
  sql_ = std::make_unique<Statements>(storage_);
  if (sql_->ok()) return true;
  error = std::string("cannot prepare the record statements: ") + sqlite3_errmsg(storage_.handle());
  return false;
}

bool RecordTable::Write() {
  // The transaction begins at the first write only, and later writes reuse it.
  if (!transaction_) transaction_ = std::make_unique<Transaction>(storage_);
  if (!transaction_->began()) failed_ = true;
  return !failed_;
}

bool RecordTable::Commit(std::string& error) {
  if (failed_ || !Write()) {
    error = "cannot write the data of " + user_ + ": " + sqlite3_errmsg(storage_.handle());
    return false;
  }
  // Resetting transaction_ lets the next write begin a new transaction.
  bool committed = transaction_->Commit(error);
  transaction_.reset();
  return committed;
}

std::optional<Record> RecordTable::One(Statement& query) {
  std::optional<Record> found;
  int rc = query.Step();
  // No row gives an empty result without failing; only a step error marks the table failed.
  if (rc == SQLITE_ROW) found = Record{query.Int(0), query.OptionalInt(1), query.Text(2)};
  else if (rc != SQLITE_DONE) failed_ = true;
  // Reset lets the same statement be bound again on the next call.
  query.Reset();
  return found;
}

std::optional<Record> RecordTable::ByGuid(const std::string& db, int64_t guid) {
  return One(sql_->byGuid.Bind(1, user_).Bind(2, db).Bind(3, guid));
}

std::optional<Record> RecordTable::ByLuid(const std::string& db, int64_t luid) {
  return One(sql_->byLuid.Bind(1, user_).Bind(2, db).Bind(3, luid));
}

std::optional<Record> RecordTable::UnmappedWithData(const std::string& db, const std::string& data) {
  return One(sql_->unmapped.Bind(1, user_).Bind(2, db).BindBlob(3, data));
}

void RecordTable::Store(const std::string& db, const Record& r) {
  if (!Write()) return;
  Statement& s = sql_->store.Bind(1, user_).Bind(2, db).Bind(3, r.guid).BindBlob(5, r.data);
  // Without a luid the row is stored with NULL, which is what UnmappedWithData matches.
  if (r.luid) s.Bind(4, *r.luid);
  else s.BindNull(4);
  if (!s.Run()) failed_ = true;
}

bool RecordTable::SetLuid(const std::string& db, int64_t guid, int64_t luid) {
  if (!Write()) return false;
  if (!sql_->setLuid.Bind(1, luid).Bind(2, user_).Bind(3, db).Bind(4, guid).Run()) {
    failed_ = true;
    return false;
  }
  // No changed row means no record with that guid, which is reported as false without marking a
  // failure.
  return sqlite3_changes(storage_.handle()) > 0;
}

void RecordTable::Erase(const std::string& db, int64_t guid) {
  if (Write() && !sql_->erase.Bind(1, user_).Bind(2, db).Bind(3, guid).Run()) failed_ = true;
}

size_t RecordTable::Count(const std::string& db) {
  Statement& s = sql_->count.Bind(1, user_).Bind(2, db);
  // On a step failure the comma expression sets failed_ and yields 0.
  size_t n = s.Step() == SQLITE_ROW ? static_cast<size_t>(s.Int(0)) : (failed_ = true, 0);
  s.Reset();
  return n;
}

size_t RecordTable::DataBytes() {
  Statement& s = sql_->bytes.Bind(1, user_);
  // COALESCE makes a user with no records count as 0 bytes rather than NULL.
  size_t n = s.Step() == SQLITE_ROW ? static_cast<size_t>(s.Int(0)) : (failed_ = true, 0);
  s.Reset();
  return n;
}

void RecordTable::ForEach(const std::string& db, const std::function<void(const Record&)>& visit) {
  Statement& s = sql_->all.Bind(1, user_).Bind(2, db);
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) visit(Record{s.Int(0), s.OptionalInt(1), s.Text(2)});
  if (rc != SQLITE_DONE) failed_ = true;
  s.Reset();
}

void RecordTable::Seen(const std::string& db, int64_t luid) {
  // The primary key on (db, luid) with INSERT OR IGNORE makes repeated sightings a no-op.
  if (Write() && !sql_->seen.Bind(1, db).Bind(2, luid).Run()) failed_ = true;
}

bool RecordTable::WasSeen(const std::string& db, int64_t luid) {
  Statement& s = sql_->wasSeen.Bind(1, db).Bind(2, luid);
  int rc = s.Step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) failed_ = true;
  s.Reset();
  return rc == SQLITE_ROW;
}

size_t RecordTable::DropUnseen(const std::string& db) {
  if (!Write()) return 0;
  if (!sql_->dropUnseen.Bind(1, user_).Bind(2, db).Bind(3, db).Run()) failed_ = true;
  // The change count is read before forgetSeen runs, because it reflects only the latest
  // statement.
  size_t dropped = static_cast<size_t>(sqlite3_changes(storage_.handle()));
  // Clearing the seen rows for db lets the next Sync of that database start empty.
  if (!sql_->forgetSeen.Bind(1, db).Run()) failed_ = true;
  return dropped;
}

}  // namespace cvserver
