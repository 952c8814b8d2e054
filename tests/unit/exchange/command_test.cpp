// The server's commands carried out on the handheld, and the Statuses,
// Results and Maps the client answers them with.
#include "exchange_fixture.h"

namespace {

constexpr const char* kNotes = "DBNAME:Notes.pdb;RECID:";

// For example, Notes(11) gives "DBNAME:Notes.pdb;RECID:11", the address form the host log records.
std::string Notes(int record) { return kNotes + std::to_string(record); }

class Commands : public Exchange {
 protected:
  void SetUp() override {
    Exchange::SetUp();
    // SetUp and every table case rebuild the databases and clear the host's log, so no case sees
    // an earlier case's changes or calls.
    FreshHandheld();
  }
  void FreshHandheld() {
    host.databases.clear();
    host.log.clear();
    // Memo starts empty, which is why Memo's contents afterwards show only what Copy, Move and Add
    // stored there.
    host.Database("Notes", 500, 600, {"first", "second"});  // records 11 and 12
    host.Database("Memo", 500, 600, {});
  }

  // Runs one final server message; the client's answer is the second message.
  std::string Answer(const std::string& commands) {
    // The empty second message answers the client's reply. The peer therefore receives exactly two
    // client messages, and Body(peer, 1) is the answer to the commands.
    ScriptedPeer peer({ServerMessage(1, commands), ServerMessage(2, "")});
    EXPECT_TRUE(Synchronize(peer.port()));
    EXPECT_EQ(peer.received().size(), 2u);
    return Body(peer, 1);
  }

  std::vector<std::string> Records(const char* database) {
    std::vector<std::string> out;
    for (const HeldRecord& record : host.databases[database].records)
      out.push_back(std::to_string(record.id) + "=" + record.bytes);
    return out;
  }
};

TEST_F(Commands, ChangesAndTheirStatuses) {
  struct Case {
    const char* name;
    std::string commands;
    std::vector<std::string> statuses;  // after the header's
    std::vector<std::string> notes;     // records afterwards
    std::vector<std::string> calls;     // host changes, in order
  };
  const std::string text = "<Meta><Type>text/plain</Type></Meta>";
  // A Replace with missing or empty Data gives 400 and makes no host call. A Delete of two items
  // reports the failing item's 211 although record 11 was removed. Copy reads and then adds. Move
  // also deletes its source, but only after the add succeeds; otherwise it reports the add's 404
  // and keeps the source. Exec produces no Status at all.
  const Case cases[] = {
      {"replace with data", Command("Replace", 3, Item(Notes(11), "", "<Data>new</Data>")), {"Replace 200"},
       {"11=new", "12=second"}, {"replace DBNAME:Notes.pdb;RECID:11"}},
      {"replace without data", Command("Replace", 3, Item(Notes(11), "", "")), {"Replace 400"},
       {"11=first", "12=second"}, {}},
      {"replace with empty data", Command("Replace", 3, Item(Notes(11), "", "<Data></Data>")), {"Replace 400"},
       {"11=first", "12=second"}, {}},
      {"delete two, the failing one decides",
       Command("Delete", 3, Item(Notes(11), "", "") + Item(Notes(99), "", "")), {"Delete 211"},
       {"12=second"}, {"delete DBNAME:Notes.pdb;RECID:11", "delete DBNAME:Notes.pdb;RECID:99"}},
      {"delete without items", Command("Delete", 3, ""), {"Delete 200"}, {"11=first", "12=second"}, {}},
      {"add without data has nothing to store", Command("Add", 3, Item(Notes(-1), "", "")), {"Add 200"},
       {"11=first", "12=second"}, {}},
      {"copy into another database",
       Command("Copy", 3, Item("DBNAME:Memo.pdb;RECID:-5", Notes(12), "")), {"Copy 200"},
       {"11=first", "12=second"}, {"read DBNAME:Notes.pdb;RECID:12", "add DBNAME:Memo.pdb;RECID:-5 second"}},
      {"move", Command("Move", 3, Item("DBNAME:Memo.pdb;RECID:-5", Notes(11), "")), {"Move 200"},
       {"12=second"},
       {"read DBNAME:Notes.pdb;RECID:11", "add DBNAME:Memo.pdb;RECID:-5 first", "delete DBNAME:Notes.pdb;RECID:11"}},
      {"move whose add fails keeps its source",
       Command("Move", 3, Item("DBNAME:Gone.pdb;RECID:-5", Notes(11), "")), {"Move 404"},
       {"11=first", "12=second"}, {"read DBNAME:Notes.pdb;RECID:11", "add DBNAME:Gone.pdb;RECID:-5 first"}},
      {"copy of a missing record", Command("Copy", 3, Item("DBNAME:Memo.pdb;RECID:-5", Notes(99), "")),
       {"Copy 404"}, {"11=first", "12=second"}, {"read DBNAME:Notes.pdb;RECID:99"}},
      {"exec is accepted without a Status",
       Command("Exec", 3, Item("app", "", "<Data>run</Data>")) + Command("Delete", 4, Item(Notes(12), "", "")),
       {"Delete 200"}, {"11=first"}, {"delete DBNAME:Notes.pdb;RECID:12"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshHandheld();
    const std::string answer = Answer(c.commands);
    // The header's Status always comes first, so each case lists only the Statuses that follow it.
    std::vector<std::string> expected{"SyncHdr 200"};
    expected.insert(expected.end(), c.statuses.begin(), c.statuses.end());
    EXPECT_EQ(Statuses(answer), expected) << answer;
    EXPECT_EQ(Records("Notes"), c.notes);
    // The log holds the host changes in call order, so reads before adds and adds before deletes
    // are checked too.
    EXPECT_EQ(host.log, c.calls);
    // Every message above was final (Exec counts as final too).
    EXPECT_EQ(answer.find("<Data>222</Data>"), std::string::npos);
  }
}

TEST_F(Commands, CopyMapItemsTravelInTheMapOfTheNextAdd) {
  const std::string commands =
      Command("Copy", 3, Item("DBNAME:Memo.pdb;RECID:-5", Notes(11), "")) +
      Command("Move", 4, Item("DBNAME:Memo.pdb;RECID:-6", Notes(12), "")) +
      Command("Add", 5, Item("DBNAME:Memo.pdb;RECID:-7", "srv-9", "<Data>third</Data>"));
  const std::string answer = Answer(commands);
  // Memo ends with records 11, 12 and 13, the same ids the Map items report for the local ids -5,
  // -6 and -7.
  EXPECT_EQ(Records("Memo"), (std::vector<std::string>{"11=first", "12=second", "13=third"}));
  // The Map built at the Add's end carries the Copy's and the Move's items
  // and goes in the body; the Add's own Map is parked with the Statuses.
  EXPECT_NE(answer.find("<Map><CmdID>8</CmdID><Target><LocURI>DBNAME:Memo.pdb;RECID:-7</LocURI></Target>"
                        "<Source><LocURI>srv-9</LocURI></Source>"
                        "<MapItem><Target><LocURI>-5</LocURI></Target><Source><LocURI>11</LocURI></Source></MapItem>"
                        "<MapItem><Target><LocURI>-6</LocURI></Target><Source><LocURI>12</LocURI></Source></MapItem>"
                        "</Map><Status><CmdID>3</CmdID><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd>"),
            std::string::npos)
      << answer;
  // The Statuses for the server's commands follow the Final, beginning with the Copy's, which
  // refers to command 3.
  EXPECT_NE(answer.find("<Final></Final><Status><CmdID>4</CmdID><CmdRef>3</CmdRef><Cmd>Copy</Cmd>"),
            std::string::npos)
      << answer;
  EXPECT_NE(answer.find("<Map><CmdID>6</CmdID><Target><LocURI>DBNAME:Memo.pdb;RECID:-7</LocURI></Target><Source>"
                        "<LocURI>srv-9</LocURI></Source><MapItem><Target><LocURI>-7</LocURI></Target><Source>"
                        "<LocURI>13</LocURI></Source></MapItem></Map>"),
            std::string::npos)
      << answer;
}

// Gets of records 11 and 12 succeed, and the Get of 99 fails, so only two items go into the
// Results.
TEST_F(Commands, GetsShareOneResultsAndSkipRecordsWithoutData) {
  const std::string commands = Command("Get", 3, Item(Notes(11), "", "")) +
                               Command("Get", 4, Item(Notes(99), "", "")) +
                               Command("Get", 5, Item(Notes(12), "", ""));
  ScriptedPeer peer({ServerMessage(1, commands), ServerMessage(2, "")});
  ASSERT_TRUE(Synchronize(peer.port()));
  const std::string answer = Body(peer, 1);
  // The missing record gets 404 and adds no item to the Results.
  EXPECT_EQ(Statuses(answer), (std::vector<std::string>{"SyncHdr 200", "Get 200", "Get 404", "Get 200"}));
  const std::string results = "<Results><CmdID>4</CmdID><MsgRef>1</MsgRef>"
                              "<Item><Target><LocURI>DBNAME:Notes.pdb;RECID:11</LocURI></Target><Source><LocURI>"
                              "DBNAME:Notes.pdb;RECID:11</LocURI></Source><Data>Zmlyc3Q=</Data></Item>"
                              "<Item><Target><LocURI>DBNAME:Notes.pdb;RECID:12</LocURI></Target><Source><LocURI>"
                              "DBNAME:Notes.pdb;RECID:12</LocURI></Source><Data>c2Vjb25k</Data></Item></Results>";
  EXPECT_NE(answer.find(results + "<Final></Final>"), std::string::npos) << answer;
  // Searching for a second "<Results>" after the first shows that all three Gets share one
  // Results.
  EXPECT_EQ(answer.find("<Results>", answer.find("<Results>") + 1), std::string::npos);
  // A message with Results waits for the server's answer.
  EXPECT_EQ(peer.received().size(), 2u);
}

}  // namespace
