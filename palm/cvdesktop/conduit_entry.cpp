// CVDesktop's conduit entry point: one SyncAgent synchronization per HotSync,
// over the targets of Corvane.dat, with the outcome in the HotSync log.
#include <string>

#include "palm/cvdesktop/agent_module.h"
#include "palm/cvdesktop/handheld_host.h"
#include "palm/cvdesktop/target_list.h"
#include "palm/hotsync/conduit_api.h"

namespace {

constexpr int32_t kConduitFailed = -1;
constexpr int32_t kUnknownErrorState = 8;

const char* StateText(int32_t state) {
  switch (state) {
    case 4: return "Synchronization Complete";
    case 5: return "Aborting Synchronization...";
    case 6: return "Not authenticated";
    case 7: return "Connection Not Available";
    case 9: return "Low Memory";
    default: return "Unknown Error";
  }
}

// What the user can do about a synchronization that ended in that state.
const char* Advice(int32_t state) {
  switch (state) {
    case 5: return "the synchronization was cancelled; HotSync again to finish it";
    case 6: return "the service refused the user name or password; check them in the registration file and the "
                   "account on the service";
    case 7: return "the service could not be reached; check that it is running and that the registration's server "
                   "address and port are right";
    case 9: return "the handheld is short of memory; remove databases from it and HotSync again";
    default: return "the synchronization did not finish; the lines above say where it stopped";
  }
}

void Log(ConduitProgressCallback progress, const std::string& text) {
  if (progress != nullptr) progress(text.c_str());
}

int32_t Fail(ConduitProgressCallback progress, const std::string& reason) {
  Log(progress, "CVDesktop: " + reason);
  return kConduitFailed;
}

// Per database, what the synchronization changed on the handheld.
void LogChanges(ConduitProgressCallback progress, const HandheldHost& host) {
  for (const auto& [name, changes] : host.changes()) {
    Log(progress, "CVDesktop: " + name + ": " + std::to_string(changes.added) + " added, " +
                      std::to_string(changes.replaced) + " replaced, " + std::to_string(changes.deleted) +
                      " deleted on the handheld");
  }
  for (const std::string& file : host.installed()) Log(progress, "CVDesktop: " + file + ": installed");
  if (host.changes().empty() && host.installed().empty()) Log(progress, "CVDesktop: no changes on the handheld");
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t OpenConduit(ConduitProgressCallback progress,
                                                                      ConduitSyncProperties* properties) {
  if (properties == nullptr) return CONDUIT_ERR_NO_INPUT_BLOCK;
  const std::string folder = properties->localPath;
  TargetList targets;
  std::string error;
  if (!targets.Load(folder + kTargetListFile, error)) return Fail(progress, error);
  if (targets.First() == nullptr) return Fail(progress, std::string("no targets in ") + kTargetListFile);
  AgentModule agent;
  if (!agent.Load(OwnFolder() + "SyncAgent.dll", error)) return Fail(progress, error);

  HandheldHost host(folder, progress);
  bool synchronized = agent.feature()->Synchronize(&host, targets.First());
  int32_t state = targets.First()->finalState;
  // A failed session left the list as it was: the file stays untouched. A
  // list that cannot be saved would send the same changes again with anchors
  // the service has moved past, so that HotSync counts as failed.
  if (synchronized && !targets.Save(folder + kTargetListFile)) {
    Log(progress, "CVDesktop: cannot write " + folder + kTargetListFile);
    synchronized = false;
    state = kUnknownErrorState;
  }
  Log(progress, std::string("CVDesktop: ") + StateText(state) + " (state " + std::to_string(state) + ", " +
                    std::to_string(targets.Count()) + " targets)");
  LogChanges(progress, host);
  if (!synchronized) Log(progress, std::string("CVDesktop: ") + Advice(state));
  return synchronized ? CONDUIT_OK : kConduitFailed;
}
