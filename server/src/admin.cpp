/*
 * Carries out the catalog and dump verbs and routes each admin verb to its handler. It also holds
 * the shared helpers Fail, DataFolderExists and HasAccount that the other verb files use. Every
 * handler checks its argument shape first, then that the data folder exists and, where a user is
 * named, that the account does, and only then loads the store it works on. Results go to stdout
 * and reasons to stderr through Fail, whose return value of 1 each handler passes straight back as
 * the exit code.
 */
#include "admin.h"

#include "accounts.h"
#include "address.h"
#include "admin_verbs.h"
#include "catalog.h"
#include "text_files.h"
#include "change_queue.h"
#include "user_store.h"

#include <cctype>
#include <filesystem>
#include <iostream>

namespace cvserver {

// Always returns 1, so a caller can print the reason and give the exit code in one step with
// return Fail(...).
int Fail(const std::string& message) {
  std::cerr << "corvane-server: " << message << "\n";
  return 1;
}

// The error_code overload keeps is_directory from throwing; an absent or unreadable path counts as
// missing and is reported here, so callers only need to return 1.
bool DataFolderExists(const std::string& dir) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return true;
  Fail("data folder " + dir + " does not exist");
  return false;
}

// The comma operator lets each refusal print through Fail yet return false; a failure to load the
// accounts file refuses too.
bool HasAccount(const std::string& dir, const std::string& user) {
  Accounts accounts(dir);
  std::string error;
  if (!accounts.Load(error)) return Fail(error), false;
  if (!accounts.Exists(user)) return Fail("no account \"" + user + "\" (see user add)"), false;
  return true;
}

int CatalogVerb(const std::vector<std::string>& a) {
  const char* usage = "usage: catalog add DIR FILE [--chunked], catalog remove DIR NAME, catalog list DIR";
  const std::string action = a.empty() ? "" : a[0];
  // --chunked counts only as the fourth argument: "add DIR FILE --other" has four arguments but is
  // not chunked, so it fails the shape check below and prints the usage.
  bool chunked = a.size() == 4 && a[3] == "--chunked";
  bool fits = (action == "add" && (a.size() == 3 || chunked)) ||
              (action == "remove" && a.size() == 3) || (action == "list" && a.size() == 2);
  // A known action with the wrong argument count gets the bare usage; an unknown action also gets
  // its own name quoted.
  if (!fits && (action == "add" || action == "remove" || action == "list")) return Fail(usage);
  if (!fits) return Fail("unknown action \"catalog " + action + "\"; " + usage);
  // add skips the folder check because Catalog::Add creates DIR/catalog/files, and DIR with it,
  // when they are missing.
  if (action != "add" && !DataFolderExists(a[1])) return 1;
  Catalog catalog(a[1]);
  std::string error;
  if (!catalog.Load(error)) return Fail(error);
  if (action == "list") {
    for (const auto& e : catalog.entries())
      std::cout << e.name << (e.chunked ? "  chunked\n" : "  plain\n");
    return 0;
  }
  if (action == "remove") {
    if (!catalog.Remove(a[2], error)) return Fail(error);
    std::cout << "catalogue: " << a[2] << " removed\n";
    return 0;
  }
  // The printed name is the file-name part of FILE, the same name Add stores it under: "catalog
  // add /tmp/app.prc --chunked" prints "catalogue: app.prc (chunked)".
  if (!catalog.Add(a[2], chunked, error)) return Fail(error);
  std::cout << "catalogue: " << std::filesystem::path(a[2]).filename().string()
            << (chunked ? " (chunked)\n" : "\n");
  return 0;
}

namespace {

// Shows at most 48 bytes and prints each unprintable byte as "."; longer data gets "..." after
// them, so a 50-byte record prints 48 characters followed by "...".
std::string Preview(const std::string& data) {
  std::string out;
  for (size_t i = 0; i < data.size() && i < 48; ++i)
    out += std::isprint(static_cast<unsigned char>(data[i])) ? data[i] : '.';
  return data.size() > 48 ? out + "..." : out;
}

// The user name is vetted before the folder and account checks, and the store is loaded only after
// both pass. Databases and their records print first, then every queued change from id 0 onward,
// then the installed file names.
int DumpVerb(const std::vector<std::string>& a) {
  if (a.size() != 2) return Fail("usage: dump DIR USER");
  UserStore store(a[0], a[1]);
  std::string error;
  if (!ValidUserName(a[1])) return Fail("unsuitable user name \"" + a[1] + "\"");
  if (!DataFolderExists(a[0]) || !HasAccount(a[0], a[1])) return 1;
  if (!store.Load(error)) return Fail(error);
  std::cout << "user " << a[1] << "\n";
  for (const auto& [key, db] : store.databases()) {
    std::cout << "database " << db.name << "  anchor "
              << (db.anchor ? std::to_string(*db.anchor) : std::string("none")) << "  "
              << db.Count() << " records\n";
    db.ForEach([](const Record& r) {
      std::cout << "  record " << r.guid << "  handheld "
                << (r.luid ? std::to_string(*r.luid) : std::string("-")) << "  "
                << r.data.size() << " bytes  \"" << Preview(r.data) << "\"\n";
    });
  }
  // The visitor returns true so ForEach goes on to the end of the queue. A change with a target
  // database (copy or move) also shows that database and the new record number, and refusals show
  // either as a count or as given up.
  store.queue().ForEach(0, [](const Change& c) {
    std::cout << "queued #" << c.id << " " << ChangeOpName(c.op) << " " << c.db << " record "
              << c.guid << " handheld " << c.luid
              << (c.toDb.empty() ? "" : " to " + c.toDb + " record " + std::to_string(c.newGuid))
              << (c.givenUp()      ? "  given up after " + std::to_string(c.refusals) + " refusals"
                  : c.refusals > 0 ? "  refused " + std::to_string(c.refusals) + " times"
                                   : "")
              << "\n";
    return true;
  });
  for (const auto& name : store.installed()) std::cout << "installed " << name << "\n";
  return 0;
}

}  // namespace

// The exit codes listed here hold for the verbs: each failure they detect returns 1 through Fail.
const char* AdminUsage() {
  return "  corvane-server user add DIR NAME PASSWORD\n"
         "      add an account (or change its password); makes DIR if needed\n"
         "  corvane-server user passwd DIR NAME PASSWORD\n"
         "  corvane-server user remove DIR NAME\n"
         "      change an account's password; remove an account and its server data\n"
         "  corvane-server user list DIR\n"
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
         "  corvane-server queue DIR USER list\n"
         "  corvane-server queue DIR USER clear\n"
         "      show or drop the changes still waiting for the handheld\n"
         "  corvane-server catalog add DIR FILE [--chunked]\n"
         "      offer FILE to every handheld as a download (--chunked: serve it\n"
         "      with chunked transfer coding)\n"
         "  corvane-server catalog list DIR\n"
         "  corvane-server catalog remove DIR NAME\n"
         "  corvane-server dump DIR USER\n"
         "      show the user's server databases, queued changes and installed files\n"
         "  corvane-server --version\n"
         "exit codes: 0 done; 1 a verb failed or was refused, its data folder or\n"
         "account missing (the reason on stderr); 2 the service's own command line\n"
         "was wrong or its data folder is missing; 1 also when it cannot listen\n";
}

// Any other verb, an empty one included, is named in the message and gives exit code 1.
int RunAdminVerb(const std::string& verb, const std::vector<std::string>& args) {
  if (verb == "user") return UserVerb(args);
  if (verb == "queue") return QueueVerb(args);
  if (verb == "catalog") return CatalogVerb(args);
  if (verb == "dump") return DumpVerb(args);
  return Fail("unknown verb \"" + verb + "\" (see --help)");
}

}  // namespace cvserver
