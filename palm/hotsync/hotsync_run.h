// One HotSync for one user: attach the Sync Manager to the user's handheld,
// install the files queued in the user's Install/ folder, run every registered
// conduit in priority order, and write the HotSync log.
#pragma once
#include <ostream>
#include <string>

namespace palm {

struct HotSyncOutcome {
  int installed = 0;
  int installFailures = 0;
  int conduitsRun = 0;
  int conduitFailures = 0;
  bool ok() const { return installFailures == 0 && conduitFailures == 0; }
};

// False (with the reason) when the HotSync cannot start at all: no such
// desktop, user or handheld, or an unreadable conduit registry.
bool RunHotSync(const std::string& desktop, const std::string& user, std::ostream& log, HotSyncOutcome& outcome,
                std::string& error);

}  // namespace palm
