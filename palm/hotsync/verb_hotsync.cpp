// `palm hotsync USER`: one HotSync at a time per user, its log on the screen
// and in the user's HotSync.log.
#include <iostream>

#include "palm/desktop/desktop_folder.h"
#include "palm/desktop/user_lock.h"
#include "palm/hotsync/cli.h"
#include "palm/hotsync/hotsync_log.h"
#include "palm/hotsync/hotsync_run.h"

namespace palm {

// The user is checked before the lock is taken, so a missing user is reported as a failure and
// never as busy.
int VerbHotSync(Cli& cli) {
  if (cli.args.size() != 1) return UsageError("hotsync", "takes exactly one USER");
  const std::string& user = cli.args[0];
  std::string error;
  if (!CheckHotSyncUser(cli.desktop, user, error)) return Failure("hotsync", error);
  UserLock lock;
  bool busy = false;
  if (!lock.Acquire(UserFolder(cli.desktop, user), busy, error)) {
    Failure("hotsync", "\"" + user + "\": " + error);
    // `busy` separates another process holding the user (exit 3) from a lock that could not be
    // taken at all.
    return busy ? kExitBusy : kExitFailed;
  }
  HotSyncOutcome outcome;
  {
    std::string logError;
    HotSyncLog log(cli.quiet ? nullptr : &std::cout, UserFolder(cli.desktop, user) + "HotSync.log", logError);
    if (!logError.empty()) std::cerr << "palm hotsync: " << logError << "\n";
    if (!RunHotSync(cli.desktop, user, log.stream(), outcome, error)) return Failure("hotsync", error);
  }
  if (cli.quiet) {
    for (const std::string& failure : outcome.failures) std::cerr << "palm hotsync: " << failure << "\n";
    std::cout << outcome.summary << std::endl;
  }
  return outcome.ok() ? kExitOk : kExitFailed;
}

}  // namespace palm
