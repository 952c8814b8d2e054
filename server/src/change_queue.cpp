/*
 * Stores one user's queued changes for the handheld in the queue table of the SQLite store, while
 * the users table holds that user's next change number. The prepared statements are built once per
 * queue and always bound to the table's user, so every query stays within that user's rows. Each
 * write first calls RecordTable::Write, and any SQLite failure calls RecordTable::Fail. Readers
 * turn rows into Change values through Read, which skips entries whose op this service does not
 * know.
 */
#include "change_queue.h"

#include "record_table.h"

#include <algorithm>

namespace cvserver {

namespace {
constexpr char kColumns[] =
    "SELECT id, op, db, guid, luid, to_db, new_guid, refusals FROM queue WHERE user = ? ";
std::string Select(const char* rest) { return std::string(kColumns) + rest; }
}  // namespace

struct ChangeQueue::Statements {
  explicit Statements(Storage& s)
      : nextId(s, "SELECT next_change FROM users WHERE name = ?"),
        setNextId(s, "INSERT OR REPLACE INTO users(name, next_change) VALUES(?, ?)"),
        maxId(s, "SELECT COALESCE(MAX(id), 0) FROM queue WHERE user = ?"),
        insert(s, "INSERT INTO queue(user, id, op, db, guid, luid, to_db, new_guid, refusals) "
                  "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        remove(s, "DELETE FROM queue WHERE user = ? AND id = ?"),
        byId(s, Select("AND id = ?").c_str()),
        setRefusals(s, "UPDATE queue SET refusals = ? WHERE user = ? AND id = ?"),
        forget(s, "DELETE FROM queue WHERE user = ? AND db = ? AND guid = ? AND op IN ('add', 'replace')"),
        clear(s, "DELETE FROM queue WHERE user = ?"),
        pendingAdd(s, "SELECT 1 FROM queue WHERE user = ? AND db = ? AND guid = ? AND op = 'add' LIMIT 1"),
        due(s, "SELECT 1 FROM queue WHERE user = ? AND db = ? AND luid = ? AND "
               "op IN ('replace', 'delete') AND refusals < ? LIMIT 1"),
        anyDue(s, "SELECT 1 FROM queue WHERE user = ? AND db = ? AND "
                  "op IN ('replace', 'delete') AND refusals < ? LIMIT 1"),
        after(s, Select("AND id > ? ORDER BY id").c_str()) {}
  // A single statement that failed to prepare makes the constructor mark the whole table failed.
  bool ok() const {
    for (const Statement* s : {&nextId, &setNextId, &maxId, &insert, &remove, &byId, &setRefusals,
                               &forget, &clear, &pendingAdd, &due, &anyDue, &after})
      if (!s->ok()) return false;
    return true;
  }
  Statement nextId, setNextId, maxId, insert, remove, byId, setRefusals, forget, clear, pendingAdd,
      due, anyDue, after;
};

ChangeQueue::ChangeQueue(RecordTable& table)
    : table_(table), sql_(std::make_unique<Statements>(table.storage())) {
  if (!sql_->ok()) table_.Fail();
}

ChangeQueue::~ChangeQueue() = default;

// Numbers are taken inside the write transaction and never reused, so a
// change queued by another process meanwhile cannot collide with this one.
int64_t ChangeQueue::Add(Change c) {
  // The id carried in c is ignored; Add returns 0 when the write or the insert fails.
  if (!table_.Write()) return 0;
  const std::string& user = table_.user();
  Statement& next = sql_->nextId.Bind(1, user);
  int64_t id = next.Step() == SQLITE_ROW ? next.Int(0) : 1;
  next.Reset();
  Statement& max = sql_->maxId.Bind(1, user);
  // The id is taken above both the stored counter and the highest queued id. A counter of 7 with
  // id 9 queued gives 10 and stores 11; no users row and an empty queue give 1 and store 2.
  if (max.Step() == SQLITE_ROW) id = std::max(id, max.Int(0) + 1);
  max.Reset();
  bool ok = sql_->setNextId.Bind(1, user).Bind(2, id + 1).Run() &&
            sql_->insert.Bind(1, user).Bind(2, id).Bind(3, ChangeOpName(c.op)).Bind(4, c.db)
                .Bind(5, c.guid).Bind(6, c.luid).Bind(7, c.toDb).Bind(8, c.newGuid)
                .Bind(9, int64_t{c.refusals}).Run();
  if (!ok) table_.Fail();
  return ok ? id : 0;
}

bool ChangeQueue::Remove(int64_t id) {
  if (!table_.Write()) return false;
  if (!sql_->remove.Bind(1, table_.user()).Bind(2, id).Run()) {
    table_.Fail();
    return false;
  }
  // True only when a row was deleted, so an unknown id returns false.
  return sqlite3_changes(table_.storage().handle()) > 0;
}

// The entry on the row `s` stands at.
std::optional<Change> ChangeQueue::Read(Statement& s) {
  auto op = ChangeOpFromName(s.Text(1));
  if (!op) return std::nullopt;  // not written by this service: left alone
  // Column positions follow kColumns; the refusal count is clamped into 0..kMaxRefusals.
  int refusals = static_cast<int>(std::clamp<int64_t>(s.Int(7), 0, Change::kMaxRefusals));
  return Change{s.Int(0), *op, s.Text(2), s.Int(3), s.Int(4), s.Text(5), s.Int(6), refusals};
}

std::optional<Change> ChangeQueue::Find(int64_t id) {
  Statement& s = sql_->byId.Bind(1, table_.user()).Bind(2, id);
  std::optional<Change> found;
  int rc = s.Step();
  if (rc == SQLITE_ROW) found = Read(s);
  else if (rc != SQLITE_DONE) table_.Fail();
  s.Reset();
  return found;
}

void ChangeQueue::SetRefusals(int64_t id, int refusals) {
  if (table_.Write() &&
      !sql_->setRefusals.Bind(1, int64_t{refusals}).Bind(2, table_.user()).Bind(3, id).Run())
    table_.Fail();
}

void ChangeQueue::ForgetPending(const std::string& key, int64_t guid) {
  // Only add and replace entries are dropped; delete, copy, move and get entries stay queued.
  if (table_.Write() && !sql_->forget.Bind(1, table_.user()).Bind(2, key).Bind(3, guid).Run())
    table_.Fail();
}

size_t ChangeQueue::Clear() {
  if (!table_.Write()) return 0;
  if (!sql_->clear.Bind(1, table_.user()).Run()) table_.Fail();
  return static_cast<size_t>(sqlite3_changes(table_.storage().handle()));
}

namespace {
// Steps once, then resets so the statement can be bound again; a step error fails the table and
// reads as false.
bool Exists(Statement& query, RecordTable& table) {
  int rc = query.Step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) table.Fail();
  query.Reset();
  return rc == SQLITE_ROW;
}
}  // namespace

bool ChangeQueue::HasPendingAdd(const std::string& key, int64_t guid) {
  return Exists(sql_->pendingAdd.Bind(1, table_.user()).Bind(2, key).Bind(3, guid), table_);
}

// Counts only replace or delete entries for that handheld record that have fewer than kMaxRefusals
// refusals, so given-up entries no longer count.
bool ChangeQueue::DueOnHandheld(const std::string& key, int64_t luid) {
  return Exists(sql_->due.Bind(1, table_.user()).Bind(2, key).Bind(3, luid)
                    .Bind(4, int64_t{Change::kMaxRefusals}),
                table_);
}

bool ChangeQueue::AnyDueOnHandheld(const std::string& key) {
  return Exists(sql_->anyDue.Bind(1, table_.user()).Bind(2, key).Bind(3, int64_t{Change::kMaxRefusals}),
                table_);
}

// Visits entries in ascending id above afterId, so an afterId of 0 gives the whole queue. Rows
// with an unknown op are skipped without a call, and a visitor returning false stops the walk
// without counting as an error.
void ChangeQueue::ForEach(int64_t afterId, const std::function<bool(const Change&)>& visit) {
  Statement& s = sql_->after.Bind(1, table_.user()).Bind(2, afterId);
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) {
    auto change = Read(s);
    if (change && !visit(*change)) {
      rc = SQLITE_DONE;
      break;
    }
  }
  if (rc != SQLITE_DONE) table_.Fail();
  s.Reset();
}

// Collects every readable entry in id order.
std::vector<Change> ChangeQueue::All() {
  std::vector<Change> all;
  ForEach(0, [&](const Change& c) {
    all.push_back(c);
    return true;
  });
  return all;
}

}  // namespace cvserver
