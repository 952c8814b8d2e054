// A session through the real SyncAgent.dll with a DataHost and one or two
// targets: "Notes" (application 1001) and "Memo".
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data_host.h"
#include "plugin/sync_target.h"
#include "plugin_module.h"
#include "scripted_peer.h"
#include "server_messages.h"

// SyncTarget is packed: fields are copied out before gtest takes them by
// reference.
template <typename T>
T Read(T value) {
  return value;
}

class Exchange : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(module.feature(), nullptr) << module.error();
    std::memset(&notes, 0, sizeof notes);
    std::memset(&memo, 0, sizeof memo);
    notes.applicationId = const_cast<char*>("1001");
    notes.databaseName = const_cast<char*>("Notes");
    notes.syncMode = 204;  // sends nothing unless a test says otherwise
    notes.lastAnchor = 1000;
    memo.databaseName = const_cast<char*>("Memo");
    memo.syncMode = 204;
    memo.lastAnchor = 1000;
  }

  bool Synchronize(int port, bool withMemo = false) {
    notes.next = withMemo ? &memo : nullptr;
    host.SetPreferences(static_cast<int16_t>(port), "alice", "secret", "127.0.0.1");
    return module.feature()->Synchronize(&host, &notes);
  }

  // The client messages the peer received, by index.
  static std::string Body(ScriptedPeer& peer, size_t index) {
    const auto received = peer.received();
    return index < received.size() ? received[index].body : std::string();
  }

  PluginModule module;
  DataHost host;
  SyncTarget notes;
  SyncTarget memo;
};
