// The client's own data: which databases a session sends and how, new
// targets from server Alerts, and the Maps of records the server added.
#include <filesystem>

#include "exchange_fixture.h"

namespace {

// Expected items for Memo records 11 to 13. Target and Source carry the same LocURI, built from
// ReadItemAt's address with creator and record type, and Data is in the b64 format that kMetaB64
// declares.
constexpr const char* kMemoItems =
    "<Item><Target><LocURI>DBNAME:Memo.pdb;CRTR:memo;RECID:11;RECTYPE:DATA;</LocURI></Target><Source><LocURI>"
    "DBNAME:Memo.pdb;CRTR:memo;RECID:11;RECTYPE:DATA;</LocURI></Source><Data>b25l</Data></Item>"
    "<Item><Target><LocURI>DBNAME:Memo.pdb;CRTR:memo;RECID:12;RECTYPE:DATA;</LocURI></Target><Source><LocURI>"
    "DBNAME:Memo.pdb;CRTR:memo;RECID:12;RECTYPE:DATA;</LocURI></Source><Data>dHdv</Data></Item>"
    "<Item><Target><LocURI>DBNAME:Memo.pdb;CRTR:memo;RECID:13;RECTYPE:DATA;</LocURI></Target><Source><LocURI>"
    "DBNAME:Memo.pdb;CRTR:memo;RECID:13;RECTYPE:DATA;</LocURI></Source><Data>dGhyZWU=</Data></Item>";

// In both tests that use it, this Meta comes right after the CmdID of a client Add or Replace.
constexpr const char* kMetaB64 =
    "<Meta><Type xmlns='syncml:metinf'>application/text</Type><Format>b64</Format></Meta>";

// The cases give the rule: in two-way mode a database goes out when modified ≥ lastAnchor, as Add
// when created ≥ lastAnchor and as Replace otherwise; modes 201 and 203 send Add whatever the
// times; 204, 205 and 209 send nothing. For example, created 1000 with anchor 1000 gives Add,
// while modified 999 sends nothing.
TEST_F(Exchange, SyncModeAndAnchorsChooseTheCommand) {
  struct Case {
    const char* name;
    uint8_t mode;
    uint32_t lastAnchor;
    uint32_t created;
    uint32_t modified;
    const char* command;  // null: the database is not sent
  };
  const Case cases[] = {
      {"changed record set", 200, 1000, 500, 1500, "Replace"},
      {"created since the anchor", 200, 1000, 1000, 1500, "Add"},
      {"unchanged", 200, 1000, 500, 999, nullptr},
      {"modified at the anchor", 200, 1000, 500, 1000, "Replace"},
      {"one-way from client", 202, 1000, 500, 1500, "Replace"},
      {"server-alerted one-way", 207, 1000, 2000, 2000, "Add"},
      {"slow sync, unchanged", 201, 1000, 500, 999, "Add"},
      {"refresh from client", 203, 1000, 500, 999, "Add"},
      {"one-way from server", 204, 1000, 500, 1500, nullptr},
      {"refresh from server", 205, 1000, 500, 1500, nullptr},
      {"unknown mode", 209, 1000, 500, 1500, nullptr},
      // Times compare unsigned: past 2^31 is later, not earlier.
      {"times past 2^31", 200, 1000, 0x80000000u, 0x80000001u, "Add"},
      {"anchor past 2^31", 200, 0x90000000u, 1000, 0xA0000000u, "Replace"},
  };
  // Clearing the databases restarts numbering, so each case's single record is RECID:11, as the
  // expected item says.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.databases.clear();
    host.Database("Notes", c.created, c.modified, {"x"});
    notes.syncMode = c.mode;
    // The field is signed, so 0x90000000 is stored as a negative number; the case still expects
    // Replace, as with unsigned times.
    notes.lastAnchor = static_cast<int32_t>(c.lastAnchor);
    ScriptedPeer peer({ServerMessage(1, "")});
    ASSERT_TRUE(Synchronize(peer.port()));
    const std::string first = Body(peer, 0);
    if (c.command == nullptr) {
      EXPECT_EQ(first.find("<Sync>"), std::string::npos);
    } else {
      // The item's LocURI starts with APPID from notes.applicationId, which the Memo items in
      // kMemoItems lack.
      EXPECT_NE(first.find(std::string("<Sync><") + c.command + "><CmdID>2</CmdID>" + kMetaB64 +
                           "<Item><Target><LocURI>APPID:1001;DBNAME:Notes.pdb;CRTR:memo;RECID:11;RECTYPE:DATA;"
                           "</LocURI></Target>"),
                std::string::npos)
          << first;
    }
    // The alert went out with the package: one message only, mode restored.
    EXPECT_EQ(peer.received().size(), 1u);
    // Read copies the packed field out first; the session must end with the mode the case set.
    EXPECT_EQ(Read(notes.syncMode), c.mode);
  }
}

// Notes stays at 204 and sends nothing, so the only Sync is Memo's: an Add at CmdID 3 with all
// three records, followed by Put at CmdID 4.
TEST_F(Exchange, SlowSyncSendsEveryRecordByteForByte) {
  host.Database("Memo", 500, 600, {"one", "two", "three"});
  memo.syncMode = 201;
  ScriptedPeer peer({ServerMessage(1, "")});
  ASSERT_TRUE(Synchronize(peer.port(), true));
  const std::string first = Body(peer, 0);
  EXPECT_NE(first.find(std::string("</Alert><Sync><Add><CmdID>3</CmdID>") + kMetaB64 + kMemoItems +
                       "</Add></Sync><Put><CmdID>4</CmdID>"),
            std::string::npos)
      << first;
  // The Content-Length header must equal the exact body size.
  EXPECT_EQ(peer.received()[0].contentLength, std::to_string(first.size()));
  // The temporary item file went out with the message.
  for (const auto& entry : std::filesystem::directory_iterator(host.folder()))
    EXPECT_EQ(entry.path().filename().string().rfind("TMP", 0), std::string::npos) << entry.path();
  // Three records read means three buffers, and each must come back through ReleaseBuffer.
  EXPECT_EQ(host.releasedBuffers, 3);
}

// A record the host could not deliver is sent the next time: its target does
// not complete and keeps its Last anchor, while the other target moves on.
TEST_F(Exchange, RecordsTheHostCannotDeliverKeepTheLastAnchor) {
  struct Case {
    const char* name;
    std::vector<std::string> records;
    int32_t unreadable;
    const char* sentIds;  // RECIDs sent, in order; empty when no Sync goes out
  };
  // In the first case index 1, record 12, fails, so 11 and 13 still go out. In the second, the
  // only record fails: the count says 1, but nothing is read and no Sync is sent.
  const Case cases[] = {
      {"one record below the count", {"a", "b", "c"}, 1, "11 13 "},
      {"database gone after counting", {"a"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.databases.clear();
    host.Database("Memo", 500, 1500, c.records);
    // unreadableIndex is a position, so 1 here means the record numbered 12.
    host.unreadableIndex = c.unreadable;
    memo.syncMode = 200;
    memo.lastAnchor = 1000;
    notes.lastAnchor = 1000;
    ScriptedPeer peer({ServerMessage(1, "")});
    ASSERT_TRUE(Synchronize(peer.port(), true));
    const std::string sync = Between(Body(peer, 0), "<Sync>", "</Sync>");
    std::string ids;
    // at + 1 moves the search past the current Target so each item's RECID is taken once.
    for (size_t at = sync.find("<Target><LocURI>"); at != std::string::npos;
         at = sync.find("<Target><LocURI>", at + 1))
      ids += Between(sync, "RECID:", ";", at) + " ";
    EXPECT_EQ(ids, c.sentIds);
    // The failing target keeps its mode and its Last and is not completed; Notes, sending nothing,
    // completes and moves Next into Last.
    EXPECT_EQ(Read(memo.syncMode), 200);
    EXPECT_EQ(Read(memo.completed), 0);
    EXPECT_EQ(Read(memo.lastAnchor), 1000);
    EXPECT_EQ(Read(notes.completed), 1);
    EXPECT_EQ(Read(notes.lastAnchor), Read(notes.nextAnchor));
    EXPECT_NE(Read(notes.lastAnchor), 1000);
  }
}

// Two server Adds into Notes: the first stores plain data; the second declares B64, and its Data,
// a newline included, is stored as "Hi". The host numbers the two records 11 and 12.
TEST_F(Exchange, ServerAddsAreMappedAndTheMapsSentEvenAfterAFinalMessage) {
  host.Database("Notes", 500, 600, {});
  const std::string sync = Command(
      "Sync", 2,
      "<Target><LocURI>DBNAME:Notes.pdb</LocURI></Target><Source><LocURI>srvnotes</LocURI></Source>" +
          Command("Add", 3, Item("RECID:-1", "srv-7", "<Data>Hello</Data>")) +
          Command("Add", 4, "<Meta><Format>B64</Format></Meta>" + Item("RECID:-2", "srv-8", "<Data>SG\nk=</Data>")));
  ScriptedPeer peer({ServerMessage(1, sync), ServerMessage(2, "")});
  ASSERT_TRUE(Synchronize(peer.port()));
  ASSERT_EQ(peer.received().size(), 2u);
  EXPECT_EQ(host.log, (std::vector<std::string>{"add DBNAME:Notes.pdb;RECID:-1 Hello",
                                                "add DBNAME:Notes.pdb;RECID:-2 Hi"}));
  // A Map pairs the server's negative RECID, as Target, with the handheld's new number, as Source;
  // the Source LocURI is the item's own Source prefixed with the database.
  auto map = [](int cmdId, int server, int handheld, const char* source) {
    return "<Map><CmdID>" + std::to_string(cmdId) + "</CmdID><Target><LocURI>DBNAME:Notes.pdb;RECID:" +
           std::to_string(server) + "</LocURI></Target><Source><LocURI>DBNAME:Notes.pdb;" + source +
           "</LocURI></Source><MapItem><Target><LocURI>" + std::to_string(server) +
           "</LocURI></Target><Source><LocURI>" + std::to_string(handheld) + "</LocURI></Source></MapItem></Map>";
  };
  // Each Add's Status refers to the Add's CmdID in message 1.
  auto addStatus = [](int cmdId, int cmdRef) {
    return "<Status><CmdID>" + std::to_string(cmdId) + "</CmdID><CmdRef>" + std::to_string(cmdRef) +
           "</CmdRef><Cmd>Add</Cmd><MsgRef>1</MsgRef><Data>200</Data></Status>";
  };
  const std::string second = Body(peer, 1);
  // The header's Status and Final, then the parked Maps and Statuses.
  const std::string expectedTail = "<Data>200</Data></Status><Final></Final>" + map(4, -1, 11, "srv-7") +
                                   addStatus(5, 3) + map(6, -2, 12, "srv-8") + addStatus(7, 4) +
                                   "</SyncBody></SyncAgent>";
  ASSERT_GE(second.size(), expectedTail.size());
  EXPECT_EQ(second.substr(second.size() - expectedTail.size()), expectedTail) << second;
  EXPECT_EQ(peer.received()[1].contentLength, std::to_string(second.size()));
  ASSERT_EQ(host.databases["Notes"].records.size(), 2u);
  // Index 1 is the B64 item, stored decoded.
  EXPECT_EQ(host.databases["Notes"].records[1].bytes, "Hi");
}

// An Alert with code 201 for Mail, which no target names, adds a target for this session only: all
// of Mail's records go out as Add in the second message.
TEST_F(Exchange, AlertForAnUnknownDatabaseAddsATargetThatIsSentWhole) {
  host.Database("Mail", 500, 600, {"m1", "m2"});
  const std::string alert = Command(
      "Alert", 3,
      "<Data>201</Data>" + Item("DBNAME:Mail.pdb", "DBNAME:Mail.pdb",
                                "<Meta><Anchor xmlns='syncml:metinf'><Last>0</Last><Next>77</Next></Anchor></Meta>"));
  ScriptedPeer peer({ServerMessage(1, alert), ServerMessage(2, "")});
  ASSERT_TRUE(Synchronize(peer.port()));
  ASSERT_EQ(peer.received().size(), 2u);
  const std::string second = Body(peer, 1);
  const std::string sync = Between(second, "<Sync>", "</Sync>");
  EXPECT_EQ(sync.rfind("<Add><CmdID>", 0), 0u) << second;
  // The second Mail record is number 12, and it is sent whole with its data.
  EXPECT_NE(sync.find("<LocURI>DBNAME:Mail.pdb;CRTR:memo;RECID:12;RECTYPE:DATA;</LocURI></Source><Data>bTI=</Data>"),
            std::string::npos)
      << sync;
  EXPECT_EQ(Statuses(second), (std::vector<std::string>{"SyncHdr 200", "Alert 200"}));
  // The session's own target is gone again; the host's list is as it was.
  EXPECT_EQ(Read(notes.next), nullptr);
  EXPECT_EQ(Read(notes.syncMode), 204);
  EXPECT_EQ(Read(notes.finalState), 4);
}

// The Alert names "notes" in lower case and still applies to the Notes target.
TEST_F(Exchange, AlertForAKnownDatabaseSetsItsModeAndAnchors) {
  host.Database("Notes", 500, 600, {"n"});
  const std::string alert =
      Command("Alert", 3,
              "<Data>456</Data>" + Item("DBNAME:notes.pdb", "",
                                        "<Meta><Anchor><Last>500</Last><Next>950</Next></Anchor></Meta>"));
  ScriptedPeer peer({ServerMessage(1, alert), ServerMessage(2, "")});
  ASSERT_TRUE(Synchronize(peer.port()));
  // 456 is 200 in its low 8 bits: two-way, and the database was created at the anchor.
  EXPECT_NE(Body(peer, 1).find("<Sync><Add>"), std::string::npos) << Body(peer, 1);
  EXPECT_EQ(Read(notes.syncMode), 200);
  // nextAnchor is the server's Next, 950.
  EXPECT_EQ(Read(notes.nextAnchor), 950);
  // A complete session moves Next into Last.
  EXPECT_EQ(Read(notes.lastAnchor), 950);
}

// A database's changes travel once per session: the server's Alert that
// answers the first package sends them again only when it asks for more
// than that package carried (a slow sync after changes only).
TEST_F(Exchange, ServerAlertResendsOnlyWhatTheFirstPackageDidNotCarry) {
  struct Case {
    const char* name;
    uint8_t mode;        // the target's own
    int serverCode;      // the server's Alert
    const char* resent;  // the command of the second message's Sync, or null
  };
  // Nothing goes out again unless the server asks for more than went out: a slow Alert after a
  // two-way send resends everything as Add, and a two-way Alert after 204 sends Replace, since
  // modified 1500 ≥ 1000 while created 500 is below it. A refresh from the server sends nothing.
  const Case cases[] = {
      {"two-way answered two-way", 200, 200, nullptr},
      {"two-way answered slow", 200, 201, "Add"},
      {"slow answered slow", 201, 201, nullptr},
      {"slow answered two-way", 201, 200, nullptr},
      {"nothing sent, answered two-way", 204, 200, "Replace"},
      {"two-way answered refresh from server", 200, 205, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.databases.clear();
    host.Database("Notes", 500, 1500, {"n"});
    notes.syncMode = c.mode;
    notes.lastAnchor = 1000;
    const std::string alert = Command(
        "Alert", 3,
        "<Data>" + std::to_string(c.serverCode) + "</Data>" +
            Item("DBNAME:Notes.pdb", "", "<Meta><Anchor><Last>1000</Last><Next>2000</Next></Anchor></Meta>"));
    ScriptedPeer peer({ServerMessage(1, alert), ServerMessage(2, "")});
    ASSERT_TRUE(Synchronize(peer.port()));
    ASSERT_EQ(peer.received().size(), 2u);
    const std::string second = Body(peer, 1);
    if (c.resent == nullptr) {
      EXPECT_EQ(second.find("<Sync>"), std::string::npos) << second;
    } else {
      EXPECT_NE(second.find(std::string("<Sync><") + c.resent + "><CmdID>"), std::string::npos) << second;
    }
    // Whatever went out, the target ends with the server's Alert code as its mode.
    EXPECT_EQ(Read(notes.syncMode), c.serverCode);
  }
}

// The server's anchors replace the target's only when the Alert carries
// both and they fit 32 bits; otherwise the session's own time stamp becomes
// Last, so later edits on the handheld still count as changes.
TEST_F(Exchange, ServerAnchorsAreTakenOnlyWhenPresentAndFitting) {
  struct Case {
    const char* name;
    std::string anchor;  // the Alert item's Meta
    bool taken;          // Last ends as the server's Next (2000)
  };
  // The milliseconds values do not fit 32 bits, "Next only" lacks Last, and "20x0" is not a
  // number.
  const Case cases[] = {
      {"both fitting", "<Meta><Anchor><Last>1000</Last><Next>2000</Next></Anchor></Meta>", true},
      {"no Anchor", "", false},
      {"milliseconds", "<Meta><Anchor><Last>1797105533000</Last><Next>1797105534000</Next></Anchor></Meta>", false},
      {"Next only", "<Meta><Anchor><Next>2000</Next></Anchor></Meta>", false},
      {"not a number", "<Meta><Anchor><Last>1000</Last><Next>20x0</Next></Anchor></Meta>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.databases.clear();
    host.Database("Notes", 500, 600, {"n"});
    notes.syncMode = 200;
    notes.lastAnchor = 1000;
    const std::string alert = Command("Alert", 3, "<Data>200</Data>" + Item("DBNAME:Notes.pdb", "", c.anchor));
    ScriptedPeer peer({ServerMessage(1, alert), ServerMessage(2, "")});
    ASSERT_TRUE(Synchronize(peer.port()));
    // In every case a complete session leaves Last equal to Next.
    const int32_t last = Read(notes.lastAnchor), next = Read(notes.nextAnchor);
    EXPECT_EQ(last, next);
    if (c.taken) {
      EXPECT_EQ(last, 2000);
    } else {
      // When the anchors are not taken, Last is the session's own time stamp: later than 1000, not
      // the server's 2000 and not INT32_MAX.
      EXPECT_GT(last, 1000);
      EXPECT_NE(last, 2000);
      EXPECT_NE(last, INT32_MAX);
    }
  }
}

// The first message ends inside an open Sync. The session must still run for three messages and
// apply only the second message's Replace.
TEST_F(Exchange, AMessageCutShortInsideASyncLeavesNoPrefixBehind) {
  host.Database("Notes", 500, 600, {"old"});
  std::string cut = ServerMessage(1, "<Sync><CmdID>2</CmdID><Target><LocURI>DBNAME:Memo.pdb</LocURI></Target>", false);
  // Dropping the closing tags leaves the Sync and the body unclosed.
  cut.resize(cut.size() - std::string("</SyncBody></SyncAgent>").size());
  const std::string replace = Command("Replace", 3, Item("DBNAME:Notes.pdb;RECID:11", "", "<Data>new</Data>"));
  ScriptedPeer peer({cut, ServerMessage(2, replace), ServerMessage(3, "")});
  ASSERT_TRUE(Synchronize(peer.port()));
  EXPECT_EQ(peer.received().size(), 3u);
  // The log holds only the Replace: nothing from the cut Sync reached the host.
  EXPECT_EQ(host.log, (std::vector<std::string>{"replace DBNAME:Notes.pdb;RECID:11"}));
  EXPECT_EQ(host.databases["Notes"].records[0].bytes, "new");
}

}  // namespace
