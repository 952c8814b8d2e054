// What a session keeps in the work folder and what it clears away: Maps of
// records the handheld added survive a broken session and go out, renumbered,
// in the next one; a status-map file or temporary item file left by a killed
// HotSync never joins a new session's message.
#include <filesystem>
#include <fstream>

#include "exchange_fixture.h"

namespace {

namespace fs = std::filesystem;

// The server's Sync with two Adds the handheld numbers itself.
std::string ServerAdds() {
  return Command("Sync", 2,
                 "<Target><LocURI>DBNAME:Notes.pdb</LocURI></Target><Source><LocURI>srvnotes</LocURI></Source>" +
                     Command("Add", 3, Item("RECID:-1", "srv-7", "<Data>Hello</Data>")) +
                     Command("Add", 4, Item("RECID:-2", "srv-8", "<Data>Hi</Data>")));
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

bool Exists(const DataHost& host, const char* name) { return fs::exists(host.folder() + name); }

TEST_F(Exchange, MapsOfABrokenSessionGoOutRenumberedInTheNext) {
  host.Database("Notes", 500, 600, {});
  {
    // The reply to the Statuses and Maps is not the server's at all.
    ScriptedPeer peer({ServerMessage(1, ServerAdds(), false), "<html><body>Gateway</body></html>"});
    EXPECT_FALSE(Synchronize(peer.port()));
    ASSERT_EQ(peer.received().size(), 2u);
    EXPECT_EQ(Count(Body(peer, 1), "<Map>"), 2u);
  }
  ASSERT_EQ(host.databases["Notes"].records.size(), 2u);
  EXPECT_TRUE(Exists(host, "MSyncPendMaps"));

  ScriptedPeer peer({ServerMessage(1, "")});
  ASSERT_TRUE(Synchronize(peer.port()));
  const std::string first = Body(peer, 0);
  // Both Maps, numbered in this session's sequence; no Status of the old one.
  EXPECT_NE(first.find("<Map><CmdID>2</CmdID><Target><LocURI>DBNAME:Notes.pdb;RECID:-1</LocURI></Target><Source>"
                       "<LocURI>DBNAME:Notes.pdb;srv-7</LocURI></Source><MapItem><Target><LocURI>-1</LocURI>"
                       "</Target><Source><LocURI>11</LocURI></Source></MapItem></Map><Map><CmdID>3</CmdID>"),
            std::string::npos)
      << first;
  EXPECT_EQ(Count(first, "<MapItem>"), 2u);
  EXPECT_EQ(first.find("<Status>"), std::string::npos) << first;
  // Delivered: the journal is gone and the next session sends no Map.
  EXPECT_FALSE(Exists(host, "MSyncPendMaps"));
  ScriptedPeer later({ServerMessage(1, "")});
  ASSERT_TRUE(Synchronize(later.port()));
  EXPECT_EQ(Body(later, 0).find("<Map>"), std::string::npos);
}

// After the server's final message the client still owes its Statuses and
// Maps; an empty answer to them ends the session normally.
TEST_F(Exchange, EmptyAnswerToTheClosingMapsAfterFinalIsANormalEnd) {
  host.Database("Notes", 500, 600, {});
  ScriptedPeer peer({ServerMessage(1, ServerAdds()), ""});
  EXPECT_TRUE(Synchronize(peer.port()));
  ASSERT_EQ(peer.received().size(), 2u);
  EXPECT_EQ(Count(Body(peer, 1), "<Map>"), 2u);
  EXPECT_FALSE(Exists(host, "MSyncPendMaps"));
}

// A Map that cannot be kept in the work folder (disk full, a folder in the
// way), or the Statuses and Maps of the reply that cannot be written there
// (they would be missing from it: that message is not sent), could be lost:
// the session fails rather than report success, and keeps its anchors.
TEST_F(Exchange, AnswersThatCannotBeKeptFailTheSession) {
  host.Database("Notes", 500, 600, {});
  const int32_t last = notes.lastAnchor;
  const struct {
    const char* blocked;
    size_t messagesSent;
  } cases[] = {{"MSyncPendMaps", 2}, {"MSyncStatnMaps", 1}};
  for (const auto& c : cases) {
    const char* blocked = c.blocked;
    SCOPED_TRACE(blocked);
    fs::create_directory(host.folder() + blocked);
    ScriptedPeer peer({ServerMessage(1, ServerAdds()), ServerMessage(2, "")});
    EXPECT_FALSE(Synchronize(peer.port()));
    EXPECT_EQ(peer.received().size(), c.messagesSent);
    EXPECT_EQ(Read(notes.finalState), 8);
    EXPECT_EQ(Read(notes.lastAnchor), last);
    EXPECT_EQ(host.preferenceWrites, 0);
    fs::remove(host.folder() + blocked);
  }
  EXPECT_TRUE(Exists(host, "MSyncPendMaps"));  // the Maps wait for the next session
}

TEST_F(Exchange, FilesLeftByAKilledSessionNeverJoinTheNext) {
  host.Database("Memo", 500, 1500, {"one"});
  memo.syncMode = 201;
  std::ofstream(host.folder() + "MSyncStatnMaps")
      << "<Status><CmdID>9</CmdID><CmdRef>4</CmdRef><Cmd>Add</Cmd><MsgRef>3</MsgRef><Data>200</Data></Status>";
  std::ofstream(host.folder() + "TMP1Memo") << "<Item><Data>stale</Data></Item>";
  std::ofstream(host.folder() + "TMP42Ideas") << "<Item><Data>stale</Data></Item>";
  std::ofstream(host.folder() + "TMPnotes.txt") << "kept: not a temporary item file";
  // The server answers with its header only, so the client's reply would be
  // the header's Status alone plus whatever a stale status-map file held.
  ScriptedPeer peer({ServerMessage(1, "")});
  ASSERT_TRUE(Synchronize(peer.port(), true));
  ASSERT_EQ(peer.received().size(), 1u);
  const std::string first = Body(peer, 0);
  EXPECT_EQ(first.find("stale"), std::string::npos) << first;
  EXPECT_EQ(first.find("<MsgRef>3</MsgRef>"), std::string::npos) << first;
  EXPECT_EQ(Count(first, "<Item><Target><LocURI>DBNAME:Memo.pdb"), 1u) << first;
  for (const char* name : {"MSyncStatnMaps", "TMP1Memo", "TMP42Ideas"}) EXPECT_FALSE(Exists(host, name)) << name;
  EXPECT_TRUE(Exists(host, "TMPnotes.txt"));
}

}  // namespace
