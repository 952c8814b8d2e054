/*
 * Wraps one SQLite connection. Open creates or opens the store file, sets WAL mode, full sync and
 * a busy timeout, and runs the schema. Statement prepares SQL on a Storage; if prepare fails,
 * every bind is a no-op and every step returns SQLITE_ERROR. Transaction takes the write lock at
 * once and rolls back on destruction unless Commit succeeded. It keeps a reference to its Storage,
 * so it must end before that Storage does.
 */
#include "storage.h"

namespace cvserver {

namespace {

// The whole schema. Database keys are the lower-case names before the first
// "."; a record's guid is the server's own number, luid the handheld's.
constexpr char kSchema[] = R"(
CREATE TABLE IF NOT EXISTS accounts(name TEXT PRIMARY KEY, password TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS users(name TEXT PRIMARY KEY, next_change INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS databases(user TEXT NOT NULL, key TEXT NOT NULL, name TEXT NOT NULL,
  anchor INTEGER, next_guid INTEGER NOT NULL, PRIMARY KEY(user, key));
CREATE TABLE IF NOT EXISTS records(user TEXT NOT NULL, db TEXT NOT NULL, guid INTEGER NOT NULL,
  luid INTEGER, data BLOB NOT NULL, PRIMARY KEY(user, db, guid));
CREATE INDEX IF NOT EXISTS records_by_luid ON records(user, db, luid);
CREATE INDEX IF NOT EXISTS unmapped_records ON records(user, db, data) WHERE luid IS NULL;
CREATE TABLE IF NOT EXISTS queue(user TEXT NOT NULL, id INTEGER NOT NULL, op TEXT NOT NULL,
  db TEXT NOT NULL, guid INTEGER NOT NULL, luid INTEGER NOT NULL, to_db TEXT NOT NULL,
  new_guid INTEGER NOT NULL, refusals INTEGER NOT NULL, PRIMARY KEY(user, id));
CREATE INDEX IF NOT EXISTS queue_by_record ON queue(user, db, guid);
CREATE INDEX IF NOT EXISTS queue_by_handheld ON queue(user, db, luid);
CREATE TABLE IF NOT EXISTS installed(user TEXT NOT NULL, file TEXT NOT NULL, PRIMARY KEY(user, file));
)";

// Thirty seconds is how long a writer waits for another connection's write lock before its
// statement fails with SQLITE_BUSY.
constexpr int kBusyMilliseconds = 30000;

}  // namespace

std::string Storage::FilePath(const std::string& dataDir) { return dataDir + "/corvane.sqlite"; }

Storage::~Storage() {
  // A statement still open (of an object destroyed later) frees the connection with it.
  if (db_) sqlite3_close_v2(db_);
}

bool Storage::Open(const std::string& dataDir, std::string& error) {
  // The service keeps no memory statistics; without them SQLite takes no
  // global lock per allocation. Set once, before SQLite starts.
  static const int kNoMemoryStatus = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)kNoMemoryStatus;
  std::string path = FilePath(dataDir);
  // SQLITE_OPEN_NOMUTEX leaves this connection unlocked, so it must not be used by two threads at
  // once. On failure, db_ may still hold a handle carrying the error message, and the destructor
  // closes it.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                              SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    error = "cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
    return false;
  }
  sqlite3_busy_timeout(db_, kBusyMilliseconds);
  // The schema's IF NOT EXISTS clauses leave an existing store's tables and indexes as they are,
  // so Open also works on a file made earlier.
  return Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", error) && Exec(kSchema, error);
}

bool Storage::Exec(const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error = message ? message : "storage error";
  sqlite3_free(message);
  return false;
}

Statement::Statement(Storage& storage, const char* sql) {
  if (sqlite3_prepare_v2(storage.handle(), sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end before Step is called.
  if (stmt_) sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::Bind(int index, int64_t value) {
  if (stmt_) sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes) {
  if (stmt_) sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::BindNull(int index) {
  if (stmt_) sqlite3_bind_null(stmt_, index);
  return *this;
}

int Statement::Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }

bool Statement::Run() {
  bool done = Step() == SQLITE_DONE;
  // The statement is reset even when the step fails, so it can be bound and run again.
  if (stmt_) sqlite3_reset(stmt_);
  return done;
}

void Statement::Reset() {
  if (stmt_) sqlite3_reset(stmt_);
}

std::string Statement::Text(int column) {
  // Text and blob columns are both read as raw bytes. The size is taken after the pointer, and a
  // NULL column gives an empty string.
  const void* bytes = sqlite3_column_blob(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  return bytes ? std::string(static_cast<const char*>(bytes), static_cast<size_t>(size)) : std::string();
}

int64_t Statement::Int(int column) { return sqlite3_column_int64(stmt_, column); }

std::optional<int64_t> Statement::OptionalInt(int column) {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
  return Int(column);
}

Transaction::Transaction(Storage& storage) : storage_(storage) {
  std::string error;
  // IMMEDIATE takes the write lock at once, waiting up to the busy timeout, so later writes inside
  // the transaction do not meet SQLITE_BUSY from another writer.
  began_ = storage_.Exec("BEGIN IMMEDIATE", error);
}

Transaction::~Transaction() {
  std::string error;
  if (began_ && !done_) storage_.Exec("ROLLBACK", error);
}

bool Transaction::Commit(std::string& error) {
  // A failed COMMIT leaves done_ false, so the destructor rolls the transaction back.
  done_ = storage_.Exec("COMMIT", error);
  return done_;
}

}  // namespace cvserver
