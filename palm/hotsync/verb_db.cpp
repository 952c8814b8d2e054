// `palm db`: list, dump, import, export and remove a user's handheld
// databases; the record edits are in db_edit.cpp.
#include <cerrno>
#include <cstring>
#include <iostream>

#include "palm/desktop/desktop_folder.h"
#include "palm/handheld/four_cc.h"
#include "palm/handheld/handheld.h"
#include "palm/handheld/pdb_file.h"
#include "palm/hotsync/cli.h"
#include "palm/hotsync/db_dump.h"
#include "palm/hotsync/db_edit.h"
#include "platform/files.h"

namespace palm {
namespace {

// All of this file's failures are reported under the "db" verb.
int Fail(const std::string& error) { return Failure("db", error); }

// The filter options are removed from cli.args first, so the size check counts only "list USER",
// which is two words.
int List(Cli& cli, Handheld& handheld) {
  uint32_t creator = 0, type = 0;
  bool bad = false;
  // A filter given as --creator/--type: four characters, or absent (any).
  const bool byCreator = TakeFourCCOption(cli.args, "--creator", creator, bad);
  // Both options share `bad`, so a malformed value in either one gives the usage error.
  const bool byType = TakeFourCCOption(cli.args, "--type", type, bad);
  if (bad || cli.args.size() != 2) return UsageError("db", "list takes USER [--creator CCCC] [--type TTTT]");
  for (const DatabaseEntry& entry : handheld.List()) {
    // A damaged entry has no creator or type to test, so it is printed only when no filter is
    // given, and it is skipped otherwise.
    if (!entry.damage.empty()) {
      if (!byCreator && !byType) std::cout << entry.fileName << ": damaged: " << entry.damage << "\n";
      continue;
    }
    // Given together, both filters must match: --creator memo --type DATA shows only memo
    // databases of type DATA.
    if ((byCreator && entry.db.creator != creator) || (byType && entry.db.type != type)) continue;
    std::cout << entry.db.name << "  " << (entry.db.IsResource() ? "prc" : "pdb") << "  creator "
              << FormatFourCC(entry.db.creator) << "  type " << FormatFourCC(entry.db.type) << "  "
              << entry.entryCount << (entry.db.IsResource() ? " resources  " : " records  ") << entry.fileSize
              << " bytes  modified " << FormatPalmTime(entry.db.modified) << "\n";
  }
  return kExitOk;
}

int Dump(Cli& cli, Handheld& handheld) {
  // -v counts as --hex. -q is tested first in the view choice, so "-q --hex" gives the outline.
  const bool hex = TakeFlag(cli.args, "--hex") || cli.verbose;
  if (cli.args.size() != 3) return UsageError("db", "dump takes USER NAME [--hex]");
  PalmDatabase db;
  std::string error;
  // cli.args is laid out as action, USER, NAME, so index 2 is the database name.
  if (handheld.Load(cli.args[2], db, error) != HandheldError::None) return Fail(error);
  DumpDatabase(db, cli.quiet ? DumpView::Outline : hex ? DumpView::Hex : DumpView::Text, std::cout);
  return kExitOk;
}

// Each file is handled on its own: a failure is reported and the loop goes on. `result` keeps the
// code from the last failure, so one bad file among several still makes the exit a failure.
int Import(Cli& cli, Handheld& handheld) {
  if (cli.args.size() < 3) return UsageError("db", "import takes USER FILE...");
  int result = kExitOk;
  for (size_t i = 2; i < cli.args.size(); ++i) {
    const std::string& file = cli.args[i];
    std::string bytes, error;
    PalmDatabase db;
    if (!platform::ReadWholeFile(file, bytes)) {
      result = Fail(file + ": cannot be read: " + std::strerror(errno));
      continue;
    }
    // The file is parsed first because the name inside it, not the file name, decides which
    // database it replaces.
    if (!ParseDatabase(bytes, db, error)) {
      result = Fail(file + ": " + error);
      continue;
    }
    PalmDatabase existing;
    // The question is asked only when that name loads cleanly. A missing or unreadable database
    // with that name is replaced without asking.
    if (handheld.Load(db.name, existing, error) == HandheldError::None &&
        !Confirm(cli, "Replace database \"" + db.name + "\" on the handheld?")) {
      result = Fail(file + ": not imported");
      continue;
    }
    std::string name;
    // Install reads the file again from its path; the copy parsed above was used only to get the
    // name.
    if (handheld.Install(file, name, error) != HandheldError::None) {
      result = Fail(error);
      continue;
    }
    std::cout << file << ": imported as \"" << name << "\"\n";
  }
  return result;
}

int Export(Cli& cli, Handheld& handheld) {
  if (cli.args.size() != 4) return UsageError("db", "export takes USER NAME FILE");
  PalmDatabase db;
  std::string error, bytes;
  if (handheld.Load(cli.args[2], db, error) != HandheldError::None) return Fail(error);
  if (!SerializeDatabase(db, bytes, error)) return Fail(error);
  // Written atomically, so a failed export does not leave a half-written file at the target.
  if (!platform::WriteFileAtomically(cli.args[3], bytes)) {
    return Fail(cli.args[3] + ": cannot be written: " + std::strerror(errno));
  }
  std::cout << "exported \"" << db.name << "\" to " << cli.args[3] << "\n";
  return kExitOk;
}

int Remove(Cli& cli, Handheld& handheld) {
  if (cli.args.size() != 3) return UsageError("db", "remove takes USER NAME");
  PalmDatabase db;
  std::string error;
  // Only NotFound stops here. A database that exists but fails to load for another reason can
  // still be removed after the question.
  if (handheld.Load(cli.args[2], db, error) == HandheldError::NotFound) return Fail(error);
  if (!Confirm(cli, "Remove database \"" + cli.args[2] + "\" from the handheld?")) return Fail("cancelled");
  if (handheld.Remove(cli.args[2], error) != HandheldError::None) return Fail(error);
  std::cout << "removed \"" << cli.args[2] << "\"\n";
  return kExitOk;
}

}  // namespace

// The desktop, user and handheld folder are checked before any action is dispatched, so an unknown
// action is reported only for a valid user. Each action checks its own argument count, with
// cli.args[0] as the action and cli.args[1] as USER.
int VerbDb(Cli& cli) {
  if (cli.args.size() < 2) return UsageError("db", "expected an action and a USER");
  if (!IsDesktop(cli.desktop)) return Fail("no Palm Desktop folder at " + cli.desktop + " (create one with `palm init`)");
  const std::string& user = cli.args[1];
  if (!HasUser(cli.desktop, user)) return Fail("no HotSync user \"" + user + "\" in " + cli.desktop);
  const std::string folder = HandheldFolder(cli.desktop, user);
  if (!platform::IsFolder(folder)) return Fail("the handheld folder " + folder + " is missing");
  Handheld handheld(folder);
  const std::string& action = cli.args[0];
  if (action == "list") return List(cli, handheld);
  if (action == "dump") return Dump(cli, handheld);
  if (action == "import") return Import(cli, handheld);
  if (action == "export") return Export(cli, handheld);
  if (action == "remove") return Remove(cli, handheld);
  if (action == "new") return DbNew(cli, handheld);
  if (action == "add") return DbAdd(cli, handheld);
  if (action == "set") return DbSet(cli, handheld);
  if (action == "delete") return DbDelete(cli, handheld);
  return UsageError("db", "unknown action \"" + action + "\"");
}

}  // namespace palm
