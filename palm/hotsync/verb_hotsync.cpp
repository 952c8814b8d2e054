// `palm hotsync USER`.
#include <iostream>

#include "palm/hotsync/cli.h"
#include "palm/hotsync/hotsync_run.h"

namespace palm {

int VerbHotSync(Cli& cli) {
  if (cli.args.size() != 1) return UsageError("hotsync", "takes exactly one USER");
  HotSyncOutcome outcome;
  std::string error;
  if (!RunHotSync(cli.desktop, cli.args[0], std::cout, outcome, error)) {
    std::cerr << "palm hotsync: " << error << "\n";
    return kExitFailed;
  }
  return outcome.ok() ? kExitOk : kExitFailed;
}

}  // namespace palm
