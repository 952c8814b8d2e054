#include "admin.h"

#include "accounts.h"
#include "address.h"
#include "catalog.h"
#include "text_files.h"
#include "user_store.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace cvserver {

namespace {

int Fail(const std::string& message) {
  std::cerr << "corvane-server: " << message << "\n";
  return 1;
}

// "@path" reads the record's bytes from a file; anything else is the data.
std::optional<std::string> RecordData(const std::string& arg) {
  if (arg.size() > 1 && arg[0] == '@') return ReadWholeFile(arg.substr(1));
  return arg;
}

int UserVerb(const std::vector<std::string>& a) {
  if (a.size() != 4 || a[0] != "add") return Fail("usage: user add DIR NAME PASSWORD");
  if (!ValidUserName(a[2])) return Fail("unsuitable user name \"" + a[2] + "\"");
  if (a[3].empty()) return Fail("the password must not be empty");
  std::error_code ec;
  std::filesystem::create_directories(a[1], ec);
  Accounts accounts(a[1]);
  std::string error;
  if (!accounts.Load(error)) return Fail(error);
  bool existed = accounts.Exists(a[2]);
  accounts.Set(a[2], a[3]);
  if (!accounts.Save(error)) return Fail(error);
  std::cout << (existed ? "password changed for " : "user added: ") << a[2] << "\n";
  return 0;
}

// Forgets queued Adds and Replaces of a record that is leaving its database.
void ForgetPending(UserStore& store, const std::string& key, int64_t guid) {
  std::vector<int64_t> ids;
  for (const auto& c : store.queue())
    if (c.db == key && c.guid == guid && (c.op == ChangeOp::Add || c.op == ChangeOp::Replace))
      ids.push_back(c.id);
  for (int64_t id : ids) store.Dequeue(id);
}

bool HasPendingAdd(UserStore& store, const std::string& key, int64_t guid) {
  for (const auto& c : store.queue())
    if (c.op == ChangeOp::Add && c.db == key && c.guid == guid) return true;
  return false;
}

// Applies a change to the server's copy now and queues it for the handheld.
int QueueChange(UserStore& store, const std::string& op, const std::vector<std::string>& a) {
  auto need = [&](size_t n) { return a.size() == n; };
  const std::string& dbName = a[0];
  std::string key = DatabaseKey(dbName);
  if (!UsableDatabaseName(dbName) || ((op == "copy" || op == "move") && a.size() == 3 &&
                                      !UsableDatabaseName(a[2])))
    return Fail("unusable database name");
  if (op == "add" && need(2)) {
    auto data = RecordData(a[1]);
    if (!data) return Fail("cannot read " + a[1]);
    Record& r = store.Open(dbName).Insert(*data);
    store.Queue({0, ChangeOp::Add, key, r.guid, -1, {}, 0});
    std::cout << "record " << r.guid << " added to " << dbName << "\n";
    return 0;
  }
  if (op == "get" && need(2)) {
    auto luid = ExactNumber(a[1]);
    if (!luid) return Fail("RECID must be a number");
    store.Open(dbName);
    store.Queue({0, ChangeOp::Get, key, 0, *luid, {}, 0});
    std::cout << "read of handheld record " << *luid << " queued\n";
    return 0;
  }
  Database* db = store.Find(dbName);
  auto guid = a.size() >= 2 ? ExactNumber(a[1]) : std::nullopt;
  Record* r = db && guid ? db->ByGuid(*guid) : nullptr;
  if (!r) return Fail("no record " + (a.size() >= 2 ? a[1] : "") + " in " + dbName);
  if (op == "replace" && need(3)) {
    auto data = RecordData(a[2]);
    if (!data) return Fail("cannot read " + a[2]);
    r->data = *data;
    if (r->luid) store.Queue({0, ChangeOp::Replace, key, r->guid, *r->luid, {}, 0});
    else if (!HasPendingAdd(store, key, r->guid)) store.Queue({0, ChangeOp::Add, key, r->guid, -1, {}, 0});
  } else if (op == "delete" && need(2)) {
    ForgetPending(store, key, r->guid);
    if (r->luid) store.Queue({0, ChangeOp::Delete, key, r->guid, *r->luid, {}, 0});
    db->EraseIf([&](const Record& x) { return x.guid == *guid; });
  } else if ((op == "copy" || op == "move") && need(3)) {
    Record copy = *r;
    std::string toKey = DatabaseKey(a[2]);
    if (op == "move") {
      ForgetPending(store, key, r->guid);
      db->EraseIf([&](const Record& x) { return x.guid == *guid; });
    }
    Record& added = store.Open(a[2]).Insert(copy.data);  // may move the source's vector
    if (copy.luid)
      store.Queue({0, op == "copy" ? ChangeOp::Copy : ChangeOp::Move, key, copy.guid, *copy.luid,
                   toKey, added.guid});
    else
      store.Queue({0, ChangeOp::Add, toKey, added.guid, -1, {}, 0});
    std::cout << "record " << added.guid << " in " << a[2] << "\n";
  } else {
    return Fail("usage: see --help");
  }
  return 0;
}

int QueueVerb(const std::vector<std::string>& a) {
  if (a.size() < 4) return Fail("usage: queue DIR USER add|replace|delete|copy|move|get DB ...");
  UserStore store(a[0], a[1]);
  std::string error;
  if (!ValidUserName(a[1])) return Fail("unsuitable user name \"" + a[1] + "\"");
  if (!store.Load(error)) return Fail(error);
  int rc = QueueChange(store, a[2], std::vector<std::string>(a.begin() + 3, a.end()));
  if (rc == 0 && !store.Save(error)) return Fail(error);
  return rc;
}

int CatalogVerb(const std::vector<std::string>& a) {
  bool chunked = a.size() == 4 && a[3] == "--chunked";
  if ((a.size() != 3 && !chunked) || a[0] != "add") return Fail("usage: catalog add DIR FILE [--chunked]");
  Catalog catalog(a[1]);
  std::string error;
  if (!catalog.Load(error) || !catalog.Add(a[2], chunked, error)) return Fail(error);
  std::cout << "catalogue: " << std::filesystem::path(a[2]).filename().string()
            << (chunked ? " (chunked)\n" : "\n");
  return 0;
}

std::string Preview(const std::string& data) {
  std::string out;
  for (size_t i = 0; i < data.size() && i < 48; ++i)
    out += std::isprint(static_cast<unsigned char>(data[i])) ? data[i] : '.';
  return data.size() > 48 ? out + "..." : out;
}

int DumpVerb(const std::vector<std::string>& a) {
  if (a.size() != 2) return Fail("usage: dump DIR USER");
  UserStore store(a[0], a[1]);
  std::string error;
  if (!ValidUserName(a[1])) return Fail("unsuitable user name \"" + a[1] + "\"");
  if (!store.Load(error)) return Fail(error);
  std::cout << "user " << a[1] << "\n";
  for (const auto& [key, db] : store.databases()) {
    std::cout << "database " << db.name << "  anchor "
              << (db.anchor ? std::to_string(*db.anchor) : std::string("none")) << "  "
              << db.records.size() << " records\n";
    for (const auto& r : db.records)
      std::cout << "  record " << r.guid << "  handheld "
                << (r.luid ? std::to_string(*r.luid) : std::string("-")) << "  "
                << r.data.size() << " bytes  \"" << Preview(r.data) << "\"\n";
  }
  for (const auto& c : store.queue())
    std::cout << "queued #" << c.id << " " << ChangeOpName(c.op) << " " << c.db << " record "
              << c.guid << " handheld " << c.luid
              << (c.toDb.empty() ? "" : " to " + c.toDb + " record " + std::to_string(c.newGuid))
              << (c.givenUp()      ? "  given up after " + std::to_string(c.refusals) + " refusals"
                  : c.refusals > 0 ? "  refused " + std::to_string(c.refusals) + " times"
                                   : "")
              << "\n";
  for (const auto& name : store.installed()) std::cout << "installed " << name << "\n";
  return 0;
}

}  // namespace

const char* AdminUsage() {
  return "  corvane-server user add DIR NAME PASSWORD\n"
         "      add an account (or change its password)\n"
         "  corvane-server queue DIR USER add DB DATA\n"
         "  corvane-server queue DIR USER replace DB RECORD DATA\n"
         "  corvane-server queue DIR USER delete DB RECORD\n"
         "  corvane-server queue DIR USER copy DB RECORD TODB\n"
         "  corvane-server queue DIR USER move DB RECORD TODB\n"
         "  corvane-server queue DIR USER get DB RECID\n"
         "      change the user's server database now and queue the change for\n"
         "      the handheld's next sync; RECORD is the server's record number\n"
         "      (see dump), RECID a handheld record number; DATA is the record's\n"
         "      text, or @FILE for its bytes\n"
         "  corvane-server catalog add DIR FILE [--chunked]\n"
         "      offer FILE to every handheld as a download (--chunked: serve it\n"
         "      with chunked transfer coding)\n"
         "  corvane-server dump DIR USER\n"
         "      show the user's server databases, queued changes and installed files\n";
}

int RunAdminVerb(const std::string& verb, const std::vector<std::string>& args) {
  if (verb == "user") return UserVerb(args);
  if (verb == "queue") return QueueVerb(args);
  if (verb == "catalog") return CatalogVerb(args);
  if (verb == "dump") return DumpVerb(args);
  return Fail("unknown verb \"" + verb + "\" (see --help)");
}

}  // namespace cvserver
