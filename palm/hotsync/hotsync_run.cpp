/*
 * Runs one HotSync in a fixed order. RunHotSync checks the desktop, user and handheld folder
 * through CheckHotSyncUser, reads the conduit registry and attaches the Sync Manager. It then
 * installs the queued files with InstallQueued, runs the conduits in run order, detaches, and
 * builds the closing summary. Every step adds to the one HotSyncOutcome the caller passes in:
 * counters for installs and conduits, plus one line per failure. Seconds times each conduit and
 * the whole run. Detaching must come last, since the conduits' changes reach the database files
 * only then.
 */
#include "palm/hotsync/hotsync_run.h"

#include <chrono>
#include <cstdio>

#include "palm/desktop/conduit_registry.h"
#include "palm/desktop/desktop_folder.h"
#include "palm/handheld/handheld.h"
#include "palm/hotsync/conduit_runner.h"
#include "palm/syncmgr/syncmgr.h"
#include "platform/files.h"

namespace palm {
namespace {

// Installs every queued file; an installed file leaves the queue, a file that
// failed stays for the next HotSync.
void InstallQueued(const std::string& desktop, const std::string& user, std::ostream& log,
                   HotSyncOutcome& outcome) {
  // The file path below is built as queue + file with no separator in between, so this relies on
  // InstallFolder returning a path that ends in one.
  const std::string queue = InstallFolder(desktop, user);
  Handheld handheld(HandheldFolder(desktop, user));
  for (const std::string& file : platform::ListFolder(queue)) {
    const std::string path = queue + file;
    // Subfolders and names ending in ".part" (for example "memo.pdb.part") are passed over, and
    // stay in the queue untouched.
    if (platform::IsFolder(path) || file.ends_with(".part")) continue;
    std::string name;
    std::string error;
    // On failure the file is left where it is. The same text goes to the failure list and the log,
    // so the quiet summary and the log match.
    if (handheld.Install(path, name, error) != HandheldError::None) {
      outcome.failures.push_back(file + ": not installed: " + error + " (it stays queued in " + queue + ")");
      log << "  " << outcome.failures.back() << "\n";
      ++outcome.installFailures;
      continue;
    }
    // The queued file is deleted only after Install succeeded, so a file is never lost from the
    // queue before it reaches the handheld.
    platform::FileDelete(path);
    log << "  " << file << ": installed as \"" << name << "\"\n";
    ++outcome.installed;
  }
}

// "1.2 s" since `start`.
std::string Seconds(std::chrono::steady_clock::time_point start) {
  // duration<double> counts seconds as a fraction: 1234 ms gives 1.234, which "%.1f" prints as
  // "1.2 s".
  const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", taken.count());
  return text;
}

}  // namespace

// The checks run in order: desktop, then user, then handheld folder. Only the first one that fails
// sets `error`.
bool CheckHotSyncUser(const std::string& desktop, const std::string& user, std::string& error) {
  if (!IsDesktop(desktop)) {
    error = "no Palm Desktop folder at " + desktop + " (create one with `palm init`)";
    return false;
  }
  if (!HasUser(desktop, user)) {
    error = "no HotSync user \"" + user + "\" in " + desktop + " (add one with `palm user add`)";
    return false;
  }
  const std::string handheld = HandheldFolder(desktop, user);
  if (!platform::IsFolder(handheld)) {
    error = "the handheld folder " + handheld + " of user \"" + user + "\" is missing";
    return false;
  }
  return true;
}

bool RunHotSync(const std::string& desktop, const std::string& user, std::ostream& log, HotSyncOutcome& outcome,
                std::string& error) {
  // Resetting first means a reused outcome never adds to old counts, and a start that fails leaves
  // all counts at zero.
  outcome = HotSyncOutcome{};
  // Taken before the checks, so the total time in the summary includes the checks and the registry
  // read.
  const auto start = std::chrono::steady_clock::now();
  if (!CheckHotSyncUser(desktop, user, error)) return false;
  const std::string handheld = HandheldFolder(desktop, user);
  std::vector<ConduitEntry> conduits;
  if (!ReadConduits(desktop, conduits, error)) return false;
  // Attaching comes after every check that can return early, so no early return leaves the
  // handheld attached. A failed attach returns before anything is logged.
  if (SyncAttachHandheld(handheld.c_str()) != SYNC_ERR_NONE) {
    error = "cannot attach the handheld " + handheld;
    return false;
  }

  log << "HotSync started for \"" << user << "\"\n";
  log << "Installing queued files\n";
  InstallQueued(desktop, user, log, outcome);
  log << "Running conduits\n";
  // conduitsRun is counted before each run, so failed conduits count as run too.
  for (const ConduitEntry& conduit : ConduitsInRunOrder(conduits)) {
    log << "  " << conduit.creator << " " << conduit.library << " (priority " << conduit.priority << ")\n";
    std::string failure;
    ++outcome.conduitsRun;
    const auto conduitStart = std::chrono::steady_clock::now();
    // RunConduit writes its own lines into the same log, and puts its failure reason in `failure`.
    if (RunConduit(desktop, user, conduit, log, failure)) {
      log << "    OK (" << Seconds(conduitStart) << ")\n";
    } else {
      outcome.failures.push_back(conduit.creator + " " + conduit.library + " FAILED: " + failure);
      log << "    FAILED: " << failure << " (" << Seconds(conduitStart) << ")\n";
      ++outcome.conduitFailures;
    }
  }
  // The conduits' changes reach the database files as the handheld is let go.
  if (const int32_t result = SyncDetachHandheld(); result != SYNC_ERR_NONE) {
    log << "Writing the handheld's databases FAILED (error " << result << "): their files stay as before\n";
    ++outcome.conduitFailures;
  }
  // For example: "HotSync completed with errors: 2 installed, 1 not installed, 3 conduits run, 1
  // failed, in 0.4 s".
  outcome.summary = std::string("HotSync ") + (outcome.ok() ? "completed" : "completed with errors") + ": " +
                    std::to_string(outcome.installed) + " installed, " + std::to_string(outcome.installFailures) +
                    " not installed, " + std::to_string(outcome.conduitsRun) + " conduits run, " +
                    std::to_string(outcome.conduitFailures) + " failed, in " + Seconds(start);
  log << outcome.summary << "\n";
  // True even when installs or conduits failed. The caller learns that from outcome.ok(), not from
  // this result.
  return true;
}

}  // namespace palm
