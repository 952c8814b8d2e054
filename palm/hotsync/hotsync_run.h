// One HotSync for one user: attach the Sync Manager to the user's handheld,
// install the files queued in the user's Install/ folder, run every registered
// conduit in priority order, and write the HotSync log.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace palm {

struct HotSyncOutcome {
  int installed = 0;
  int installFailures = 0;
  int conduitsRun = 0;
  int conduitFailures = 0;
  std::vector<std::string> failures;  // one line each, as in the log
  std::string summary;                // the log's closing line
  bool ok() const { return installFailures == 0 && conduitFailures == 0; }
};

// False (with the reason) when there is no such desktop, user or handheld.
bool CheckHotSyncUser(const std::string& desktop, const std::string& user, std::string& error);
// False (with the reason) when the HotSync cannot start at all: the checks
// above, or an unreadable conduit registry.
bool RunHotSync(const std::string& desktop, const std::string& user, std::ostream& log, HotSyncOutcome& outcome,
                std::string& error);

}  // namespace palm
