/*
 * Implements the `palm db` subcommands new, add, set and delete. Positional arguments are read
 * from cli.args: index 2 is the database name and index 3 the record ID. Each editing verb loads
 * the whole database through Handheld, changes it in memory and saves it back whole. Failures are
 * printed with Failure or UsageError and returned as exit codes. Records written here carry memo
 * text built by MemoRecord and have the dirty bit set.
 */
#include "palm/hotsync/db_edit.h"

#include <charconv>
#include <iostream>

#include "palm/handheld/four_cc.h"
#include "palm/handheld/palm_time.h"
#include "palm/hotsync/memo_text.h"

namespace palm {
namespace {

constexpr uint8_t kRecordDirty = 0x40;  // changed on the handheld since the last HotSync

// A unique ID as `palm db dump` shows it: decimal, or hexadecimal after "0x".
bool ParseRecordId(const std::string& text, uint32_t& id) {
  // For example, "42" and "0x00002a" both give 42. Rejected are "0x" with no digits, trailing
  // characters, 0, anything above kMaxUniqueId, and any value that overflows uint32_t in
  // from_chars.
  const bool hex = text.starts_with("0x") || text.starts_with("0X");
  const char* begin = text.data() + (hex ? 2 : 0);
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, id, hex ? 16 : 10);
  return begin != end && ec == std::errc() && ptr == end && id != 0 && id <= kMaxUniqueId;
}

// Loads a record database for editing; false after reporting why not.
bool LoadRecords(Handheld& handheld, const std::string& name, PalmDatabase& db) {
  std::string error;
  if (handheld.Load(name, db, error) != HandheldError::None) {
    Failure("db", error);
    return false;
  }
  // Resource databases are refused before any change, since the editing verbs work only on
  // records.
  if (db.IsResource()) {
    Failure("db", "\"" + name + "\" is a resource database; it has no records");
    return false;
  }
  return true;
}

bool Store(Handheld& handheld, const PalmDatabase& db) {
  std::string error;
  if (handheld.Save(db, error) == HandheldError::None) return true;
  Failure("db", error);
  return false;
}

}  // namespace

int DbNew(Cli& cli, Handheld& handheld) {
  PalmDatabase db;
  db.creator = 0x6D656D6F;  // 'memo', the Memo Pad application
  db.type = 0x44415441;     // 'DATA'
  bool bad = false;
  // The options are taken first, so what remains must be exactly the subcommand, the user and the
  // name. An extra argument, or a missing or malformed code, gives the usage error.
  TakeFourCCOption(cli.args, "--creator", db.creator, bad);
  TakeFourCCOption(cli.args, "--type", db.type, bad);
  if (bad || cli.args.size() != 3) return UsageError("db", "new takes USER NAME [--creator CCCC] [--type TTTT]");
  db.name = cli.args[2];
  if (!IsValidDatabaseName(db.name)) return UsageError("db", "a database name has 1 to 31 characters");
  db.created = db.modified = PalmNow();
  std::string error;
  if (handheld.Create(db, error) != HandheldError::None) return Failure("db", error);
  if (!cli.quiet) std::cout << "created \"" << db.name << "\" (creator " << FormatFourCC(db.creator) << ")\n";
  return kExitOk;
}

int DbAdd(Cli& cli, Handheld& handheld) {
  if (cli.args.size() < 4) return UsageError("db", "add takes USER NAME TEXT...");
  PalmDatabase db;
  if (!LoadRecords(handheld, cli.args[2], db)) return kExitFailed;
  PalmRecord record;
  record.attributes = kRecordDirty;
  // Every argument after NAME becomes part of the memo text.
  record.data = MemoRecord({cli.args.begin() + 3, cli.args.end()});
  // A zero ID is reported as the database being full.
  const uint32_t id = AddRecord(db, record);
  if (id == 0) return Failure("db", "\"" + db.name + "\" is full");
  if (!Store(handheld, db)) return kExitFailed;
  if (!cli.quiet) std::cout << "added record " << id << " to \"" << db.name << "\"\n";
  return kExitOk;
}

int DbSet(Cli& cli, Handheld& handheld) {
  uint32_t id = 0;
  if (cli.args.size() < 5 || !ParseRecordId(cli.args[3], id)) return UsageError("db", "set takes USER NAME ID TEXT...");
  PalmDatabase db;
  if (!LoadRecords(handheld, cli.args[2], db)) return kExitFailed;
  PalmRecord* record = FindRecordById(db, id);
  if (record == nullptr) return Failure("db", "\"" + db.name + "\" has no record " + cli.args[3]);
  record->data = MemoRecord({cli.args.begin() + 4, cli.args.end()});
  // The dirty bit is ORed in, so the record's other attribute bits and its category are unchanged.
  record->attributes |= kRecordDirty;
  MarkModified(db);
  if (!Store(handheld, db)) return kExitFailed;
  if (!cli.quiet) std::cout << "replaced record " << id << " of \"" << db.name << "\"\n";
  return kExitOk;
}

int DbDelete(Cli& cli, Handheld& handheld) {
  uint32_t id = 0;
  // Exactly four arguments: unlike add and set, which take every remaining word as text, delete
  // treats anything after the ID as a usage error.
  if (cli.args.size() != 4 || !ParseRecordId(cli.args[3], id)) return UsageError("db", "delete takes USER NAME ID");
  PalmDatabase db;
  if (!LoadRecords(handheld, cli.args[2], db)) return kExitFailed;
  if (!DeleteRecordById(db, id)) return Failure("db", "\"" + db.name + "\" has no record " + cli.args[3]);
  if (!Store(handheld, db)) return kExitFailed;
  if (!cli.quiet) std::cout << "deleted record " << id << " of \"" << db.name << "\"\n";
  return kExitOk;
}

}  // namespace palm
