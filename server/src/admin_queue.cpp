/*
 * Carries out "queue DIR USER ...": each change verb edits the user's server copy at once and
 * records a matching entry in the change queue for the handheld's next sync. QueueVerb checks the
 * action, the user name, the folder and the account, loads the store and takes the write lock with
 * BeginWrite. Only then does QueueChange apply the edit, and Save runs only when the edit
 * succeeded. Whether an entry is a handheld-side Replace, Delete, Copy or Move or a plain Add
 * depends on whether the record already has a handheld number (luid).
 */
#include "accounts.h"
#include "address.h"
#include "admin_verbs.h"
#include "change_queue.h"
#include "text_files.h"
#include "user_store.h"

#include <iostream>

namespace cvserver {

namespace {

// "@path" reads the record's bytes from a file; anything else is the data.
std::optional<std::string> RecordData(const std::string& arg) {
  // A lone "@" is taken as one character of data, not as an empty path.
  if (arg.size() > 1 && arg[0] == '@') return ReadWholeFile(arg.substr(1));
  return arg;
}

// Applies a change to the server's copy now and queues it for the handheld.
int QueueChange(UserStore& store, const std::string& op, const std::vector<std::string>& a) {
  // a holds the arguments after the action: a[0] is DB, followed by the op's own arguments.
  auto need = [&](size_t n) { return a.size() == n; };
  const std::string& dbName = a[0];
  std::string key = DatabaseKey(dbName);
  // The target name of copy or move is checked only when exactly three arguments came; any other
  // count fails later as wrong arguments.
  if (!UsableDatabaseName(dbName) || ((op == "copy" || op == "move") && a.size() == 3 &&
                                      !UsableDatabaseName(a[2])))
    return Fail("unusable database name");
  if (op == "add" && need(2)) {
    auto data = RecordData(a[1]);
    if (!data) return Fail("cannot read " + a[1]);
    Record r = store.Open(dbName).Insert(*data);
    // The new record has no handheld number yet, so its entry carries -1 as luid.
    store.queue().Add({0, ChangeOp::Add, key, r.guid, -1, {}, 0});
    std::cout << "record " << r.guid << " added to " << dbName << "\n";
    return 0;
  }
  if (op == "get" && need(2)) {
    auto luid = ExactNumber(a[1]);
    if (!luid) return Fail("RECID must be a number");
    // Opening creates the database in the store before the Get entry names it; the entry's guid is
    // 0 because the server holds no record for it yet.
    store.Open(dbName);
    store.queue().Add({0, ChangeOp::Get, key, 0, *luid, {}, 0});
    std::cout << "read of handheld record " << *luid << " queued\n";
    return 0;
  }
  Database* db = store.Find(dbName);
  auto guid = a.size() >= 2 ? ExactNumber(a[1]) : std::nullopt;
  auto r = db && guid ? db->ByGuid(*guid) : std::nullopt;
  // The record is looked up before the argument count is checked, so a missing record is reported
  // even when the count is also wrong.
  if (!r) return Fail("no record " + (a.size() >= 2 ? a[1] : "") + " in " + dbName);
  if (op == "replace" && need(3)) {
    auto data = RecordData(a[2]);
    if (!data) return Fail("cannot read " + a[2]);
    r->data = *data;
    db->Store(*r);
    // A record the handheld already holds gets a Replace. A record not yet sent is still waiting
    // on its Add, which reads the stored data, so a second Add is queued only when none is
    // pending.
    if (r->luid) store.queue().Add({0, ChangeOp::Replace, key, r->guid, *r->luid, {}, 0});
    else if (!store.queue().HasPendingAdd(key, r->guid)) store.queue().Add({0, ChangeOp::Add, key, r->guid, -1, {}, 0});
  } else if (op == "delete" && need(2)) {
    // Drops the pending add and replace entries for the record so no data is sent for a record
    // being deleted; a Delete is queued only when the handheld holds the record.
    store.queue().ForgetPending(key, r->guid);
    if (r->luid) store.queue().Add({0, ChangeOp::Delete, key, r->guid, *r->luid, {}, 0});
    db->Erase(*guid);
  } else if ((op == "copy" || op == "move") && need(3)) {
    // The copy keeps the data and luid before a move erases the source.
    Record copy = *r;
    std::string toKey = DatabaseKey(a[2]);
    if (op == "move") {
      store.queue().ForgetPending(key, r->guid);
      db->Erase(*guid);
    }
    Record added = store.Open(a[2]).Insert(copy.data);
    // Without a handheld number the handheld never received the source, so the new record goes out
    // as a plain Add in the target database.
    if (copy.luid)
      store.queue().Add({0, op == "copy" ? ChangeOp::Copy : ChangeOp::Move, key, copy.guid, *copy.luid,
                   toKey, added.guid});
    else
      store.queue().Add({0, ChangeOp::Add, toKey, added.guid, -1, {}, 0});
    std::cout << "record " << added.guid << " in " << a[2] << "\n";
  } else {
    return Fail("wrong arguments for \"queue " + op + "\" (see --help)");
  }
  return 0;
}

void ListQueue(UserStore& store) {
  store.queue().ForEach(0, [](const Change& c) {
    std::cout << "#" << c.id << " " << ChangeOpName(c.op) << " " << c.db << " record " << c.guid
              << " handheld " << c.luid << (c.toDb.empty() ? "" : " to " + c.toDb)
              << (c.refusals ? " refused " + std::to_string(c.refusals) + " times" : "") << "\n";
    return true;
  });
}

}  // namespace

int QueueVerb(const std::vector<std::string>& a) {
  const char* usage = "usage: queue DIR USER list|clear|add|replace|delete|copy|move|get ...";
  if (a.size() < 3) return Fail(usage);
  const std::string& action = a[2];
  // list and clear are the only actions that are not changes; ChangeOpFromName recognises all the
  // others.
  bool change = ChangeOpFromName(action).has_value();
  if (!change && action != "list" && action != "clear")
    return Fail("unknown action \"queue " + action + "\"; " + usage);
  if (!ValidUserName(a[1])) return Fail("unsuitable user name \"" + a[1] + "\"");
  if (!DataFolderExists(a[0]) || !HasAccount(a[0], a[1])) return 1;
  // Change actions need at least the DB argument; QueueChange checks the rest.
  if (change && a.size() < 4) return Fail(usage);
  UserStore store(a[0], a[1]);
  std::string error;
  if (!store.Load(error)) return Fail(error);
  if (action == "list") {
    ListQueue(store);
    return 0;
  }
  // Taken before the change, so the record numbers given out are the store's latest.
  if (!store.BeginWrite()) return Fail("cannot write the data of " + a[1]);
  if (action == "clear") {
    size_t dropped = store.queue().Clear();
    if (!store.Save(error)) return Fail(error);
    std::cout << dropped << " queued changes dropped\n";
    return 0;
  }
  int rc = QueueChange(store, action, std::vector<std::string>(a.begin() + 3, a.end()));
  // Save is called only when QueueChange returned 0.
  if (rc == 0 && !store.Save(error)) return Fail(error);
  return rc;
}

}  // namespace cvserver
