// A session in the process-wide slot, served by a TestHost through a live
// SyncFeature, with helpers to serialize trees and read local files.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "plugin/feature.h"
#include "plugin/sync_target.h"
#include "session/sync_session.h"
#include "store/local_files.h"
#include "test_host.h"
#include "xml/memory.h"
#include "xml/xml_serializer.h"

// Anchors are stored as seconds since 1904 would give; sent less this.
constexpr int64_t kEpochDifference = 2082844800;

class AgentFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    feature.SetHost(&host);
    session = SessionSlot();
    std::memset(static_cast<void*>(session), 0, sizeof *session);
    session->connection.url = TextDuplicate("http://example.test/sync");
    session->authType = TextDuplicate("auth-clear");
    session->userName = TextDuplicate("alice");
    session->password = TextDuplicate("secret");
    session->sessionId = 1234567;
  }
  void TearDown() override {
    for (char* text : {session->connection.url, session->authType, session->userName, session->password,
                       session->connection.requestTarget, session->statusCmd, session->targetUri,
                       session->sourceUriCmd})
      MemFree(text);
    XmlFreeTree(session->responseRoot);
    XmlFreeTree(session->responseBody);
    XmlFreeTree(session->statusList);
    XmlFreeTree(session->resultsList);
    std::memset(static_cast<void*>(session), 0, sizeof *session);
  }

  static SyncTarget MakeTarget(const char* appId, const char* database, uint8_t mode, int32_t last,
                               int32_t next) {
    SyncTarget target;
    std::memset(&target, 0, sizeof target);
    target.applicationId = const_cast<char*>(appId);
    target.databaseName = const_cast<char*>(database);
    target.syncMode = mode;
    target.lastAnchor = last;
    target.nextAnchor = next;
    return target;
  }

  std::string ReadLocal(const char* name) const {
    LocalCloseAppends();  // appended trees are written when appends close
    std::ifstream in(host.folder() + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  // The tree's serialized form, through the local-file writer.
  std::string Serialize(const XmlNode* node) {
    LocalDelete("serialized");
    LocalAppendTree("serialized", node);
    std::string text = ReadLocal("serialized");
    LocalDelete("serialized");
    return text;
  }

  TestHost host;
  SyncFeature feature;
  SyncSession* session = nullptr;
};
