// The `palm` command: sets up and examines the simulated Palm world and runs
// HotSyncs. See `palm help`.
#include <algorithm>
#include <iostream>
#include <map>

#include "palm/desktop/desktop_folder.h"
#include "palm/hotsync/cli.h"

int main(int argc, char** argv) {
  palm::Cli cli;
  std::vector<std::string> args(argv + 1, argv + argc);
  // Options may come anywhere before "--"; what follows it is taken as it
  // stands (a memo text that starts with "-").
  std::vector<std::string> verbatim;
  if (const auto end = std::find(args.begin(), args.end(), "--"); end != args.end()) {
    verbatim.assign(end + 1, args.end());
    args.erase(end, args.end());
  }
  std::string desktop;
  bool missing = false;
  while (palm::TakeOption(args, "--desktop", desktop, missing)) {
  }  // the last one given counts
  if (missing) return palm::UsageError("help", "--desktop needs a folder");
  cli.assumeYes = palm::TakeFlag(args, "--yes");
  cli.quiet = palm::TakeFlag(args, "-q") | palm::TakeFlag(args, "--quiet");
  cli.verbose = palm::TakeFlag(args, "-v") | palm::TakeFlag(args, "--verbose");
  const bool help = palm::TakeFlag(args, "-h") | palm::TakeFlag(args, "--help");
  if (palm::TakeFlag(args, "--version")) return palm::PrintVersion();
  if (help || args.empty()) {
    // `palm VERB --help` is `palm help VERB`.
    if (!args.empty() && args[0] != "help") args.insert(args.begin(), "help");
    if (args.empty()) args.push_back("help");
    cli.args.assign(args.begin() + 1, args.end());
    return palm::VerbHelp(cli);
  }
  cli.desktop = palm::DesktopFolder(desktop);
  if (cli.desktop.empty()) {
    std::cerr << "palm: no Palm Desktop folder: give --desktop DIR or set PALM_DESKTOP\n";
    return palm::kExitUsage;
  }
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
  cli.args.insert(cli.args.end(), verbatim.begin(), verbatim.end());
  return verb->second(cli);
}
