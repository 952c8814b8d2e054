// One user's server data in the store (storage.h): the server databases,
// the queue of server-side changes still to be pushed to the handheld
// (change_queue.h), and the catalogue files already installed. Records and
// queue entries are read and written one by one; everything written until
// Save() is one transaction, which Save() commits (dropping the store
// uncommitted rolls it back).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cvserver {

// A record of a server database: the server's own number (guid) and, once
// the handheld has mapped it, the handheld's record number (luid).
struct Record {
  int64_t guid = 0;
  std::optional<int64_t> luid;
  std::string data;
};

class RecordTable;

// A server database. Its records stay in the store and are read and written
// one at a time (indexed by either number), so a user's memory and a
// message's time do not grow with the records the user holds.
struct Database {
  std::string name;               // as the handheld names it, e.g. "MemoDB.pdb"
  std::optional<int64_t> anchor;  // the client's Next anchor of the last complete sync
  int64_t nextGuid = 1;

  std::optional<Record> ByGuid(int64_t guid) const;
  std::optional<Record> ByLuid(int64_t luid) const;
  // A record not yet on the handheld whose data equals `data`.
  std::optional<Record> UnmappedWithData(const std::string& data) const;
  Record Insert(std::string data);  // new server-side record
  void Store(const Record& record);  // writes a record (new or changed)
  bool SetLuid(int64_t guid, int64_t luid);  // false: no such record
  void Erase(int64_t guid);
  size_t Count() const;
  // Every record in the order they were stored, one at a time.
  void ForEach(const std::function<void(const Record&)>& visit) const;
  std::vector<Record> Records() const;  // all at once: for small databases only

 private:
  friend class UserStore;
  RecordTable* table_ = nullptr;
  std::string key_;
};

// A server-side change waiting for the handheld.
enum class ChangeOp { Add, Replace, Delete, Copy, Move, Get };
const char* ChangeOpName(ChangeOp op);
std::optional<ChangeOp> ChangeOpFromName(const std::string& name);

struct Change {
  int64_t id = 0;
  ChangeOp op = ChangeOp::Add;
  std::string db;      // database key of the record
  int64_t guid = 0;    // record of db (Add, Replace)
  int64_t luid = -1;   // handheld number (Delete, Get, Copy/Move source)
  std::string toDb;    // Copy/Move destination key
  int64_t newGuid = 0; // Copy/Move: the record in toDb
  int refusals = 0;    // times the handheld refused it (Add, Replace, Delete)

  // A change the handheld refused this often is no longer pushed; it stays
  // in the queue, where the log and `dump` show it.
  static constexpr int kMaxRefusals = 5;
  bool givenUp() const { return refusals >= kMaxRefusals; }
  // How the log names it: "add #12 in memodb".
  std::string Label() const { return std::string(ChangeOpName(op)) + " #" + std::to_string(id) + " in " + db; }
  // An Add, Replace or Delete: pushed again when refused, done when carried out.
  bool Retried() const { return op == ChangeOp::Add || op == ChangeOp::Replace || op == ChangeOp::Delete; }
};

// Databases are found by the part of their name before the first ".",
// ignoring case, as the handheld matches them.
std::string DatabaseKey(const std::string& name);
// Handheld database names are short; anything else from the network is refused.
bool UsableDatabaseName(const std::string& name);

class ChangeQueue;

class UserStore {
 public:
  UserStore(std::string dataDir, std::string user);
  ~UserStore();
  UserStore(UserStore&&) noexcept;
  UserStore& operator=(UserStore&&) noexcept;
  bool Load(std::string& error);
  // Begins the write transaction and reads the databases' counters afresh
  // (another process may have added records meanwhile): call it before
  // giving out record numbers. Any change also begins the transaction, but
  // without that read; Save() makes it in any case. Reads before it take
  // no lock.
  bool BeginWrite();
  // Commits everything written since the transaction began.
  bool Save(std::string& error);
  // Deletes everything stored for the user.
  static bool Erase(const std::string& dataDir, const std::string& user, std::string& error);

  Database* Find(const std::string& name);
  // Whether a database of that name exists or one more may be made.
  bool MayOpen(const std::string& name, size_t maxDatabases);
  size_t DataBytes() const;  // record data of all databases
  Database& Open(const std::string& name);  // finds or creates
  std::map<std::string, Database>& databases() { return dbs_; }

  // The handheld sends every record of a database it syncs: Seen() notes
  // each, and DropUnseen() then removes the database's mapped records it
  // did not send; returns how many.
  void Seen(const std::string& key, int64_t luid);
  bool WasSeen(const std::string& key, int64_t luid);
  size_t DropUnseen(const std::string& key);

  ChangeQueue& queue() { return *queue_; }  // after Load()

  std::set<std::string>& installed() { return installed_; }

 private:
  bool ReadDatabases();

  std::string dataDir_, user_;
  std::unique_ptr<RecordTable> table_;
  std::unique_ptr<ChangeQueue> queue_;
  std::map<std::string, Database> dbs_;  // by DatabaseKey
  std::set<std::string> installed_;
};

}  // namespace cvserver
