// The service's data store: one SQLite file, DIR/corvane.sqlite, in WAL mode
// with full synchronization, so a committed transaction survives a crash
// and an interrupted one leaves no trace. Each user of the store opens its
// own connection; writers wait for each other (busy timeout), readers never
// wait.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvserver {

class Storage {
 public:
  Storage() = default;
  ~Storage();
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;

  // Opens (creating file and tables when missing); false with the reason.
  bool Open(const std::string& dataDir, std::string& error);
  bool Exec(const char* sql, std::string& error);
  sqlite3* handle() { return db_; }
  static std::string FilePath(const std::string& dataDir);

 private:
  sqlite3* db_ = nullptr;
};

// A prepared statement; bind by position from 1, read columns from 0.
class Statement {
 public:
  Statement(Storage& storage, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  Statement& Bind(int index, std::string_view text);
  Statement& Bind(int index, int64_t value);
  Statement& BindBlob(int index, std::string_view bytes);
  Statement& BindNull(int index);
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step();
  bool Run();  // steps a statement without rows, then resets it for reuse
  void Reset();  // after reading rows: ready to bind and step again
  std::string Text(int column);
  int64_t Int(int column);
  std::optional<int64_t> OptionalInt(int column);

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE on construction; rolled back unless committed.
class Transaction {
 public:
  explicit Transaction(Storage& storage);
  ~Transaction();
  bool began() const { return began_; }
  bool Commit(std::string& error);

 private:
  Storage& storage_;
  bool began_ = false, done_ = false;
};

}  // namespace cvserver
