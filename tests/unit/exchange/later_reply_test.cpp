// A session whose later replies fail: after the client answered the server's
// first message, a reply that refuses the credentials or is empty although
// the server never said it was done ends the session as a failure, and
// nothing is written back. (Replies that are not SyncAgent messages, cut or
// nested too deeply are in the end-to-end fault table.)
#include <string>

#include "exchange_fixture.h"

namespace {

TEST_F(Exchange, LaterRepliesThatFailEndTheSessionAsAFailure) {
  struct Case {
    const char* name;
    std::string reply;
    uint8_t state;
  };
  const Case cases[] = {
      {"credentials refused",
       "<SyncAgent><SyncHdr><MsgID>2</MsgID></SyncHdr><SyncBody><Status><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd>"
       "<Data>401</Data></Status><Final/></SyncBody></SyncAgent>",
       6},
      {"empty before the server's final message", "", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.databases.clear();
    host.Database("Notes", 500, 1500, {"n"});
    notes.syncMode = 200;
    notes.lastAnchor = 1000;
    const int writesBefore = host.preferenceWrites;
    // The first message is not final: the client answers it and waits.
    ScriptedPeer peer({ServerMessage(1, "", false), c.reply});
    EXPECT_FALSE(Synchronize(peer.port()));
    EXPECT_EQ(peer.received().size(), 2u);
    EXPECT_EQ(Read(notes.finalState), c.state);
    EXPECT_EQ(Read(notes.lastAnchor), 1000);
    EXPECT_EQ(Read(notes.nextAnchor), 0);
    EXPECT_EQ(Read(notes.syncMode), 200);
    EXPECT_EQ(host.preferenceWrites, writesBefore);
    if (c.state == 6) {
      ASSERT_FALSE(host.messages.empty());
      EXPECT_EQ(host.messages.back(), "Not authenticated");
    }
  }
}

}  // namespace
