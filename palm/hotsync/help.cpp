// `palm help [VERB]`: the command's documentation.
#include <iomanip>
#include <iostream>

#include "palm/hotsync/cli.h"

namespace palm {
namespace {

// One row per verb. `verb` is matched against the argument of `palm help VERB`, `summary` fills
// the general verb list, and `text` is printed whole for that verb.
struct HelpEntry {
  const char* verb;
  const char* summary;
  const char* text;
};

// The verbs are listed in the order of this array. The lookup stops at the first matching entry,
// so a repeated verb would only ever show its first text.
constexpr HelpEntry kHelp[] = {
    {"init", "create a Palm Desktop folder",
     "usage: palm init\n"
     "Creates the Palm Desktop folder with its Palm.exe marker, an empty users\n"
     "file and an empty conduit registry. Existing contents are kept.\n"},
    {"user", "add and list HotSync users",
     "usage: palm user add NAME\n"
     "       palm user list\n"
     "`add` creates NAME/Install/ (files queued for the next HotSync) and\n"
     "NAME/Handheld/ (an empty handheld with a default device.ini).\n"},
    {"conduit", "register, list and remove conduits",
     "usage: palm conduit add CREATOR LIBRARY [--type N] [--folder F] [--file F] [--priority N]\n"
     "       palm conduit list\n"
     "       palm conduit remove CREATOR\n"
     "Registers a conduit as the Conduit Manager does. LIBRARY is a file name in\n"
     "the Palm Desktop folder or an absolute path. Defaults: type 1, folder =\n"
     "CREATOR, no file, priority 2. Adding a registered creator replaces it.\n"},
    {"db", "list, show, make, edit and move handheld databases",
     "usage: palm db list USER [--creator CCCC] [--type TTTT]\n"
     "       palm db dump USER NAME [--hex]\n"
     "       palm db new USER NAME [--creator CCCC] [--type TTTT]\n"
     "       palm db add USER NAME TEXT...\n"
     "       palm db set USER NAME ID TEXT...\n"
     "       palm db delete USER NAME ID\n"
     "       palm db import USER FILE...\n"
     "       palm db export USER NAME FILE\n"
     "       palm db remove USER NAME\n"
     "`dump` shows the header and every record (unique ID, attributes, category,\n"
     "then its text when it reads as a memo, else its bytes in hex) or resource\n"
     "(type, id, bytes in hex). --hex or -v shows every record in hex, -q only\n"
     "the record lines.\n"
     "`new` makes an empty record database, by default a memo database (creator\n"
     "memo, type DATA). `add` appends a memo: the words of TEXT joined by blanks,\n"
     "ending in a NUL, as Memo Pad stores it; it prints the new record's unique\n"
     "ID. `set` replaces the text of record ID and `delete` removes it; ID is the\n"
     "unique ID as `dump` shows it (decimal or 0x...). Added and replaced records\n"
     "are marked dirty, as the handheld marks what its user changed.\n"
     "`import` installs PDB/PRC files now; the name inside each file decides the\n"
     "database, which is replaced. `export` writes a database to a file;\n"
     "`remove` deletes a whole database.\n"},
    {"hotsync", "run a HotSync for a user",
     "usage: palm hotsync USER [-q]\n"
     "Attaches the Sync Manager to USER's handheld, installs the files queued in\n"
     "USER/Install/, runs every registered conduit in priority order (loading its\n"
     "library and calling OpenConduit with USER's conduit folder) and prints the\n"
     "HotSync log: per database what changed on the handheld (records added,\n"
     "replaced and deleted, files installed) and the time taken. The same lines,\n"
     "each with its time, are appended to USER/HotSync.log in the Palm Desktop\n"
     "folder. -q prints only the closing line and the failures.\n"
     "One HotSync per user runs at a time: while one runs, another for the same\n"
     "user says which process holds the user and exits with 3.\n"
     "Exits with 1 when a file could not be installed or a conduit failed.\n"},
    {"help", "show this help, or a verb's", "usage: palm help [VERB]\n"},
};

// Ends with "verbs:\n" because VerbHelp prints the verb table straight after it.
constexpr const char* kGeneral =
    "usage: palm [--desktop DIR] [--yes] [-q|-v] VERB [ARGUMENTS]\n"
    "       palm VERB --help | palm --help | palm --version\n"
    "The simulated Palm Desktop and HotSync. DIR defaults to $PALM_DESKTOP, else\n"
    "~/.palm-desktop. Questions are asked only on a terminal; --yes (or stdin\n"
    "not being a terminal) answers them yes. Where output is long, -q says\n"
    "less (db dump, hotsync) and -v more (db dump: every record in hex).\n"
    "Options may come anywhere; after \"--\" every word is an argument (for a\n"
    "memo text that starts with \"-\").\n\nverbs:\n";

// Literal text printed after the verb table. These numbers are not taken from kExitOk and the
// other constants, so a change there has to be made here by hand.
constexpr const char* kExitCodes =
    "\nexit codes:\n"
    "  0  done\n"
    "  1  the verb failed (the reason is on stderr), or a HotSync had failures\n"
    "  2  the command line is wrong\n"
    "  3  another HotSync of the same user is running\n";

constexpr const char* kVersion = "palm 1.0 (Corvane Palm Desktop and HotSync stand-in)\n";

}  // namespace

// Only the first argument is read; any further arguments are ignored. With no argument it prints
// the general usage, one line per verb and the exit codes.
int VerbHelp(Cli& cli) {
  if (cli.args.empty()) {
    std::cout << kGeneral;
    for (const HelpEntry& entry : kHelp) {
      // std::left with width 9 pads each verb to nine columns. The longest verbs, "conduit" and
      // "hotsync", are seven characters, so every summary starts in the same column: "  hotsync
      // run a HotSync for a user".
      std::cout << "  " << std::left << std::setw(9) << entry.verb << entry.summary << "\n";
    }
    std::cout << kExitCodes;
    return kExitOk;
  }
  // The match is exact and case-sensitive, so "DB" finds no entry and is reported as unknown.
  for (const HelpEntry& entry : kHelp) {
    if (cli.args[0] == entry.verb) {
      std::cout << entry.text;
      return kExitOk;
    }
  }
  // An unknown verb is a command-line error: the message goes to stderr and the exit code is
  // kExitUsage, not the failure code.
  std::cerr << "palm help: no verb \"" << cli.args[0] << "\" (see `palm help`)\n";
  return kExitUsage;
}

// main calls this on --version before it looks for a desktop folder, so it works even where none
// exists.
int PrintVersion() {
  std::cout << kVersion;
  return kExitOk;
}

}  // namespace palm
