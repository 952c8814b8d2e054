// `palm help [VERB]`: the command's documentation.
#include <iostream>

#include "palm/hotsync/cli.h"

namespace palm {
namespace {

struct HelpEntry {
  const char* verb;
  const char* summary;
  const char* text;
};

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
    {"db", "list, dump, import, export and remove handheld databases",
     "usage: palm db list USER [--creator CCCC] [--type TTTT]\n"
     "       palm db dump USER NAME\n"
     "       palm db import USER FILE...\n"
     "       palm db export USER NAME FILE\n"
     "       palm db remove USER NAME\n"
     "`dump` shows the header and every record (unique ID, attributes, category,\n"
     "bytes) or resource (type, id, bytes). `import` installs PDB/PRC files now;\n"
     "the name inside each file decides the database, which is replaced.\n"},
    {"hotsync", "run a HotSync for a user",
     "usage: palm hotsync USER\n"
     "Attaches the Sync Manager to USER's handheld, installs the files queued in\n"
     "USER/Install/, runs every registered conduit in priority order (loading its\n"
     "library and calling OpenConduit with USER's conduit folder) and prints the\n"
     "HotSync log. Exits with 1 when a file could not be installed or a conduit\n"
     "failed.\n"},
    {"help", "show this help, or a verb's", "usage: palm help [VERB]\n"},
};

constexpr const char* kGeneral =
    "usage: palm [--desktop DIR] [--yes] VERB [ARGUMENTS]\n"
    "The simulated Palm Desktop and HotSync. DIR defaults to $PALM_DESKTOP, else\n"
    "~/.palm-desktop. Questions are asked only on a terminal; --yes (or stdin\n"
    "not being a terminal) answers them yes.\n\nverbs:\n";

}  // namespace

int VerbHelp(Cli& cli) {
  if (cli.args.empty()) {
    std::cout << kGeneral;
    for (const HelpEntry& entry : kHelp) std::cout << "  " << entry.verb << "\t" << entry.summary << "\n";
    return kExitOk;
  }
  for (const HelpEntry& entry : kHelp) {
    if (cli.args[0] == entry.verb) {
      std::cout << entry.text;
      return kExitOk;
    }
  }
  std::cerr << "palm help: no verb \"" << cli.args[0] << "\" (see `palm help`)\n";
  return kExitUsage;
}

}  // namespace palm
