// The tree sender against a real server: what goes on the wire is exactly
// what the serializer announced as the message's length.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "net/http_connection.h"
#include "scripted_peer.h"
#include "session/engine.h"
#include "session/sync_session.h"
#include "xml/memory.h"
#include "xml/xml_serializer.h"
#include "xml/xml_tree.h"

namespace {

TEST(SendTree, SendsExactlyTheAnnouncedBytesAndNothingOfAnUnwritableTag) {
  ScriptedPeer peer({"<SyncAgent></SyncAgent>"});
  XmlNode* root = XmlNewElement("SyncAgent", nullptr, nullptr);
  XmlAddElement("Final", nullptr, nullptr, root);
  // A name beyond the tag buffer: the serializer counts the whole subtree as
  // nothing, so the sender must not write its value or children either.
  const std::string longName(250, 'N');
  XmlNode* unwritable = XmlAddElement(longName.c_str(), "dropped", nullptr, root);
  XmlAddElement("Child", "dropped too", nullptr, unwritable);
  XmlAddElement("MsgID", "1", nullptr, root);

  auto session = std::make_unique<SyncSession>();
  std::memset(session.get(), 0, sizeof(SyncSession));
  ClearCancelFlag();
  std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/";
  session->connection.url = url.data();
  session->connection.port = static_cast<uint16_t>(peer.port());
  session->connection.contentLength = XmlEncodedLength(root);
  ASSERT_EQ(HttpConnect(&session->connection), 0);

  EXPECT_EQ(SendTree(root, session.get()), 0);
  char reply[64];
  EXPECT_GT(HttpRead(&session->connection, reply, sizeof reply), 0);
  HttpClose(&session->connection);
  MemFree(session->connection.contentType);

  const std::string expected = "<SyncAgent><Final></Final><MsgID>1</MsgID></SyncAgent>";
  ASSERT_EQ(peer.received().size(), 1u);
  EXPECT_EQ(peer.received()[0].body, expected);
  EXPECT_EQ(session->bytesSent, static_cast<int32_t>(expected.size()));
  EXPECT_EQ(XmlEncodedLength(root), static_cast<int32_t>(expected.size()));
  XmlFreeTree(root);
}

}  // namespace
