// Verbs that set the Palm Desktop up: init, user, conduit.
#include <charconv>
#include <iostream>

#include "palm/desktop/conduit_registry.h"
#include "palm/desktop/desktop_folder.h"
#include "palm/hotsync/cli.h"

namespace palm {
namespace {

// The whole text must be a base-10 int: "12" and "-3" pass, while "", "+3", " 3", "12x" and values
// out of int range fail.
bool ParseInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && ptr == end;
}

// Every verb but init needs a folder that init made.
bool RequireDesktop(const Cli& cli) {
  if (IsDesktop(cli.desktop)) return true;
  std::cerr << "palm: no Palm Desktop folder at " << cli.desktop << " (create one with `palm init`)\n";
  return false;
}

// Prints the reason with the "palm: " prefix and returns kExitFailed. Usage errors go through
// UsageError instead.
int Fail(const std::string& error) {
  std::cerr << "palm: " << error << "\n";
  return kExitFailed;
}

// The options are removed from cli.args first, so the count check sees only "add CREATOR LIBRARY",
// which is three words.
int ConduitAdd(Cli& cli) {
  ConduitEntry entry;
  std::string type, priority;
  bool missing = false;
  // --folder and --file are not marked as given. An empty folder falls back to the creator below,
  // and an empty file stays empty.
  TakeOption(cli.args, "--folder", entry.folder, missing);
  TakeOption(cli.args, "--file", entry.file, missing);
  const bool hasType = TakeOption(cli.args, "--type", type, missing);
  const bool hasPriority = TakeOption(cli.args, "--priority", priority, missing);
  if (missing) return UsageError("conduit", "an option lacks its value");
  if (cli.args.size() != 3) return UsageError("conduit", "add needs CREATOR and LIBRARY");
  entry.creator = cli.args[1];
  entry.library = cli.args[2];
  if (entry.folder.empty()) entry.folder = entry.creator;
  if (entry.creator.size() != 4) return UsageError("conduit", "a creator has exactly four characters");
  // Without --type or --priority the entry keeps the values ConduitEntry starts with.
  if ((hasType && !ParseInt(type, entry.type)) || (hasPriority && !ParseInt(priority, entry.priority))) {
    return UsageError("conduit", "--type and --priority take whole numbers");
  }
  // The default folder, which is the creator itself, is checked here as well.
  if (!IsPlainFolderName(entry.folder)) return UsageError("conduit", "--folder takes a plain folder name");
  std::vector<ConduitEntry> conduits;
  std::string error;
  if (!ReadConduits(cli.desktop, conduits, error)) return Fail(error);
  // A known creator has its whole entry replaced in place, keeping its position in the registry.
  if (ConduitEntry* existing = FindConduit(conduits, entry.creator)) {
    *existing = entry;
  } else {
    conduits.push_back(entry);
  }
  if (!WriteConduits(cli.desktop, conduits, error)) return Fail(error);
  std::cout << "registered conduit " << entry.creator << " (" << entry.library << ")\n";
  return kExitOk;
}

int ConduitRemove(Cli& cli) {
  if (cli.args.size() != 2) return UsageError("conduit", "remove needs CREATOR");
  std::vector<ConduitEntry> conduits;
  std::string error;
  if (!ReadConduits(cli.desktop, conduits, error)) return Fail(error);
  // The entry is removed only from the list in memory. If the creator is not found or the question
  // is declined, nothing is written.
  const size_t before = conduits.size();
  std::erase_if(conduits, [&](const ConduitEntry& c) { return c.creator == cli.args[1]; });
  if (conduits.size() == before) return Fail("no conduit registered for creator " + cli.args[1]);
  if (!Confirm(cli, "Remove conduit " + cli.args[1] + "?")) return Fail("cancelled");
  if (!WriteConduits(cli.desktop, conduits, error)) return Fail(error);
  std::cout << "removed conduit " << cli.args[1] << "\n";
  return kExitOk;
}

}  // namespace

// The only verb without RequireDesktop, because it is the one that creates the folder.
int VerbInit(Cli& cli) {
  if (!cli.args.empty()) return UsageError("init", "takes no arguments");
  std::string error;
  if (!InitDesktop(cli.desktop, error)) return Fail(error);
  std::cout << "Palm Desktop folder ready: " << cli.desktop << "\n";
  return kExitOk;
}

int VerbUser(Cli& cli) {
  if (!RequireDesktop(cli)) return kExitFailed;
  // With no arguments the action is empty, and it falls through to the usage error.
  const std::string action = cli.args.empty() ? "" : cli.args[0];
  std::string error;
  // The argument counts are exact: "user add" with no name, or "user list extra", gives the usage
  // error.
  if (action == "add" && cli.args.size() == 2) {
    if (!AddUser(cli.desktop, cli.args[1], error)) return Fail(error);
    std::cout << "added user \"" << cli.args[1] << "\"\n";
    return kExitOk;
  }
  if (action == "list" && cli.args.size() == 1) {
    std::vector<std::string> users;
    if (!ReadUsers(cli.desktop, users, error)) return Fail(error);
    for (const std::string& user : users) std::cout << user << "\n";
    return kExitOk;
  }
  return UsageError("user", "expected `add NAME` or `list`");
}

int VerbConduit(Cli& cli) {
  if (!RequireDesktop(cli)) return kExitFailed;
  const std::string action = cli.args.empty() ? "" : cli.args[0];
  if (action == "add") return ConduitAdd(cli);
  if (action == "remove") return ConduitRemove(cli);
  if (action == "list" && cli.args.size() == 1) {
    std::vector<ConduitEntry> conduits;
    std::string error;
    if (!ReadConduits(cli.desktop, conduits, error)) return Fail(error);
    // Listed in the order a HotSync runs them, not in the order they were registered.
    for (const ConduitEntry& c : ConduitsInRunOrder(conduits)) {
      std::cout << c.creator << "  type " << c.type << "  priority " << c.priority << "  library " << c.library
                << "  folder " << c.folder << "  file " << c.file << "\n";
    }
    return kExitOk;
  }
  return UsageError("conduit", "expected add, list or remove");
}

}  // namespace palm
