// A session in this process whose server's first reply pushes one file Add
// for `url` into "Notes"; the second ends the conversation. The host, the
// target and the scripted server are ready for Synchronize.
#pragma once
#include <cstring>
#include <string>

#include "data_host.h"
#include "plugin/feature.h"
#include "plugin/sync_target.h"
#include "scripted_peer.h"
#include "server_messages.h"

inline std::string FileAddReply(const std::string& url) {
  return ServerMessage(1, Command("Add", 3,
                                  Item("DBNAME:Notes.pdb;RECID:-1", "app",
                                       "<Meta><Type>application/vnd.omads-file</Type></Meta><Data>" + url + "</Data>")));
}

struct InProcessDownload {
  explicit InProcessDownload(const std::string& url) : peer({FileAddReply(url), ServerMessage(2, "")}) {
    host.Database("Notes", 500, 600, {});
    std::memset(&target, 0, sizeof target);
    target.databaseName = const_cast<char*>("Notes");
    target.syncMode = 204;
    host.SetPreferences(static_cast<int16_t>(peer.port()), "alice", "secret", "127.0.0.1");
  }
  bool Synchronize() { return feature.Synchronize(&host, &target); }

  DataHost host;
  SyncFeature feature;
  SyncTarget target;
  ScriptedPeer peer;
};
