// The `palm` command: sets up and examines the simulated Palm world and runs
// HotSyncs. See `palm help`.
#include <iostream>
#include <map>

#include "palm/desktop/desktop_folder.h"
#include "palm/hotsync/cli.h"

int main(int argc, char** argv) {
  palm::Cli cli;
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string desktop;
  bool missing = false;
  while (palm::TakeOption(args, "--desktop", desktop, missing)) {
  }  // the last one given counts
  if (missing) return palm::UsageError("help", "--desktop needs a folder");
  for (auto it = args.begin(); it != args.end();) {
    if (*it == "--yes") {
      cli.assumeYes = true;
      it = args.erase(it);
    } else {
      ++it;
    }
  }
  cli.desktop = palm::DesktopFolder(desktop);
  if (cli.desktop.empty()) {
    std::cerr << "palm: no Palm Desktop folder: give --desktop DIR or set PALM_DESKTOP\n";
    return palm::kExitUsage;
  }
  if (args.empty()) args.push_back("help");
  const std::map<std::string, int (*)(palm::Cli&)> verbs = {
      {"init", palm::VerbInit},       {"user", palm::VerbUser},       {"conduit", palm::VerbConduit},
      {"db", palm::VerbDb},           {"hotsync", palm::VerbHotSync}, {"help", palm::VerbHelp},
  };
  const auto verb = verbs.find(args[0]);
  if (verb == verbs.end()) {
    std::cerr << "palm: unknown verb \"" << args[0] << "\" (see `palm help`)\n";
    return palm::kExitUsage;
  }
  cli.args.assign(args.begin() + 1, args.end());
  return verb->second(cli);
}
