// Server-side changes pushed to the handheld, and what comes back.
#include "server_peer.h"

#include "base64.h"

#include <set>

namespace cvtest {
namespace {

using cvserver::Element;

class ChangesTest : public ServerTest {
 protected:
  // Opens a session for MemoDB and returns the reply to the second message,
  // the first that may carry pushes.
  Element Begin(Handheld& h) {
    h.Send(AlertCmd(h.NextCmd(), 200, "DBNAME:MemoDB;", 0, 1000));
    return h.Send(Alert222(h.NextCmd()));
  }
  void Queue(std::vector<std::string> words) {
    words.insert(words.begin(), {"queue", dir_, "alice"});
    ASSERT_EQ(Admin(words), 0);
  }
  // A complete first HotSync of an empty MemoDB: the service keeps anchor
  // 1000, so the next HotSync that gives Last 1000 is two-way.
  void SyncEmptyMemoDbOnce() {
    Handheld first(service_->baseUrl(), "alice", "secret");
    long recid = 70;
    first.Send(AlertCmd(first.NextCmd(), 201, "DBNAME:MemoDB;", 0, 1000));
    RunToFinal(first.Send(Alert222(first.NextCmd())), first, recid);
  }
  static std::multiset<std::string> Texts(const cvserver::Database& db) {
    std::multiset<std::string> texts;
    for (const auto& r : db.Records()) texts.insert(r.data);
    return texts;
  }
  // Every command of a reply's Syncs.
  static std::vector<const Element*> SyncCommands(const Element& reply) {
    std::vector<const Element*> out;
    for (const Element* sync : FindAll(reply, "Sync"))
      for (const auto& c : sync->children)
        if (c->Child("Item")) out.push_back(c.get());
    return out;
  }
};

TEST_F(ChangesTest, AddsArePushedAndMapsStored) {
  StartService();
  Queue({"add", "MemoDB.pdb", "from the server"});
  Queue({"add", "MemoDB.pdb", "second"});
  Handheld h(service_->baseUrl(), "alice", "secret");
  Element reply = Begin(h);
  EXPECT_FALSE(HasFinal(reply));  // the Maps must still come back
  auto commands = SyncCommands(reply);
  ASSERT_EQ(commands.size(), 2u);
  const Element& add = *commands[0];
  EXPECT_EQ(add.name, "Add");
  EXPECT_EQ(FindAll(reply, "Sync")[0]->Text("Target/LocURI"), "DBNAME:MemoDB.pdb");
  EXPECT_EQ(add.Text("Item/Target/LocURI"), "RECID:-1");
  EXPECT_EQ(add.Text("Item/Source/LocURI"), "GUID:1");
  EXPECT_EQ(add.Text("Item/Meta/Format"), "b64");
  EXPECT_EQ(cvserver::Base64Decode(add.Text("Item/Data")), "from the server");

  long recid = 42;
  EXPECT_EQ(RunToFinal(reply, h, recid), 1);
  auto store = Store();
  EXPECT_EQ(store.Find("MemoDB")->ByGuid(1)->luid, 42);
  EXPECT_EQ(store.Find("MemoDB")->ByGuid(2)->luid, 43);
  EXPECT_TRUE(store.queue().All().empty());

  // Later changes address the handheld's numbers.
  Queue({"replace", "MemoDB", "1", "changed"});
  Queue({"delete", "MemoDB", "2"});
  Handheld again(service_->baseUrl(), "alice", "secret");
  reply = Begin(again);
  commands = SyncCommands(reply);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0]->name, "Replace");
  EXPECT_EQ(commands[0]->Text("Item/Target/LocURI"), "RECID:42");
  EXPECT_EQ(cvserver::Base64Decode(commands[0]->Text("Item/Data")), "changed");
  EXPECT_EQ(commands[1]->name, "Delete");
  EXPECT_EQ(commands[1]->Text("Item/Target/LocURI"), "RECID:43");
  RunToFinal(reply, again, recid);
  store = Store();
  EXPECT_TRUE(store.queue().All().empty());
  EXPECT_EQ(store.Find("MemoDB")->Count(), 1u);
  EXPECT_EQ(store.Find("MemoDB")->ByLuid(42)->data, "changed");
}

// Answers are taken as they arrive up to a bound; a message with more (a
// handheld never sends that many, a hostile one may) still has every one
// applied in order: the Status and Map after 200,000 others map the record.
TEST_F(ChangesTest, AnswersBeyondThoseTakenAsTheyArriveAreStillApplied) {
  StartService(64 * 1024, 64 * 1024 * 1024);
  Queue({"add", "MemoDB.pdb", "from the server"});
  Handheld h(service_->baseUrl(), "alice", "secret");
  Element reply = Begin(h);
  ASSERT_EQ(SyncCommands(reply).size(), 1u);
  std::string others;
  for (int i = 0; i < 200000; ++i) others += "<Status><CmdRef>999999</CmdRef><Data>200</Data></Status>";
  long recid = 42;
  RunToFinal(h.Send(others + Answer(reply, h, recid)), h, recid);
  auto store = Store();
  EXPECT_EQ(store.Find("MemoDB")->ByGuid(1)->luid, 42);
  EXPECT_TRUE(store.queue().All().empty());
}

TEST_F(ChangesTest, RefusedAddStaysQueuedForTheNextSession) {
  StartService();
  Queue({"add", "MemoDB", "x"});
  Handheld h(service_->baseUrl(), "alice", "secret");
  Element reply = Begin(h);
  auto commands = SyncCommands(reply);
  ASSERT_EQ(commands.size(), 1u);
  reply = h.Send(Alert222(h.NextCmd()) + StatusCmd(h.NextCmd(), commands[0]->Text("CmdID"), "Add", 420));
  EXPECT_TRUE(HasFinal(reply));  // not pushed twice in one session
  EXPECT_EQ(Store().queue().All().size(), 1u);
}

TEST_F(ChangesTest, RefusedReplacesAndDeletesAreRetriedThenGivenUp) {
  StartService();
  Queue({"add", "MemoDB", "keep me"});
  Queue({"add", "MemoDB", "delete me"});
  Handheld first(service_->baseUrl(), "alice", "secret");
  long recid = 42;
  RunToFinal(Begin(first), first, recid);  // records 1 and 2 are handheld 42 and 43
  Queue({"replace", "MemoDB", "1", "server text"});
  Queue({"delete", "MemoDB", "2"});

  // Each session the handheld refuses both (it is full) and sends its own
  // copies; the server keeps its changes and pushes them again.
  for (int session = 1; session <= cvserver::Change::kMaxRefusals; ++session) {
    SCOPED_TRACE(session);
    Handheld h(service_->baseUrl(), "alice", "secret");
    Element reply = Begin(h);
    auto commands = SyncCommands(reply);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0]->name, "Replace");
    EXPECT_EQ(cvserver::Base64Decode(commands[0]->Text("Item/Data")), "server text");
    EXPECT_EQ(commands[1]->name, "Delete");
    reply = h.Send(Alert222(h.NextCmd()) +
                   StatusCmd(h.NextCmd(), commands[0]->Text("CmdID"), "Replace", 420) +
                   StatusCmd(h.NextCmd(), commands[1]->Text("CmdID"), "Delete", 420) +
                   SyncCmd(h.NextCmd(), "Replace", "MemoDB.pdb", {{42, "keep me"}, {43, "delete me"}}));
    RunToFinal(reply, h, recid);
    auto store = Store();
    ASSERT_EQ(store.queue().All().size(), 2u);
    EXPECT_EQ(store.queue().All()[0].refusals, session);
    if (session == cvserver::Change::kMaxRefusals) break;  // the handheld's copies count again
    ASSERT_EQ(store.Find("MemoDB")->Count(), 1u);
    EXPECT_EQ(store.Find("MemoDB")->ByLuid(42)->data, "server text");
  }
  // Given up: no longer pushed, but shown.
  Handheld last(service_->baseUrl(), "alice", "secret");
  EXPECT_TRUE(SyncCommands(Begin(last)).empty());
  std::string text;
  EXPECT_EQ(RunProgram("dump " + dir_ + " alice", text), 0);
  EXPECT_NE(text.find("queued #3 replace memodb record 1 handheld 42  given up after 5 refusals"),
            std::string::npos) << text;
}

TEST_F(ChangesTest, RefusedDeleteIsDoneOnceTheHandheldAccepts) {
  StartService();
  Queue({"add", "MemoDB", "delete me"});
  Handheld first(service_->baseUrl(), "alice", "secret");
  long recid = 42;
  RunToFinal(Begin(first), first, recid);
  Queue({"delete", "MemoDB", "1"});
  Handheld refusing(service_->baseUrl(), "alice", "secret");
  Element offer = Begin(refusing);
  auto commands = SyncCommands(offer);
  ASSERT_EQ(commands.size(), 1u);
  refusing.Send(Alert222(refusing.NextCmd()) +
                StatusCmd(refusing.NextCmd(), commands[0]->Text("CmdID"), "Delete", 420));
  Handheld accepting(service_->baseUrl(), "alice", "secret");
  Element reply = Begin(accepting);
  commands = SyncCommands(reply);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0]->Text("Item/Target/LocURI"), "RECID:42");
  RunToFinal(reply, accepting, recid);
  auto store = Store();
  EXPECT_TRUE(store.queue().All().empty());
  EXPECT_TRUE(store.Find("MemoDB")->Count() == 0);
}

TEST_F(ChangesTest, SlowSyncPairsRecordsWhoseAddWasCutOff) {
  StartService();
  Queue({"add", "MemoDB", "from the server"});
  Queue({"add", "MemoDB", "not yet sent"});
  Handheld cut(service_->baseUrl(), "alice", "secret");
  ASSERT_EQ(SyncCommands(Begin(cut)).size(), 2u);
  // The handheld stored the first Add, but the reply with its Map never
  // arrived. The next HotSync is slow and sends every record.
  Handheld h(service_->baseUrl(), "alice", "secret");
  h.Send(AlertCmd(h.NextCmd(), 201, "DBNAME:MemoDB;", 0, 2000));
  Element reply = h.Send(Alert222(h.NextCmd()) +
                         SyncCmd(h.NextCmd(), "Add", "MemoDB.pdb",
                                 {{77, "from the server"}, {78, "own memo"}, {79, "own memo"}}));
  auto commands = SyncCommands(reply);
  ASSERT_EQ(commands.size(), 1u);  // only the Add the handheld has not got
  EXPECT_EQ(cvserver::Base64Decode(commands[0]->Text("Item/Data")), "not yet sent");
  long recid = 80;
  RunToFinal(reply, h, recid);
  auto store = Store();
  const cvserver::Database& db = *store.Find("MemoDB");
  ASSERT_EQ(db.Count(), 4u);
  std::multiset<std::string> contents;
  std::set<int64_t> luids;
  for (const auto& r : db.Records()) {
    contents.insert(r.data);
    luids.insert(r.luid.value_or(-1));
  }
  EXPECT_EQ(contents, (std::multiset<std::string>{"from the server", "not yet sent", "own memo", "own memo"}));
  EXPECT_EQ(luids, (std::set<int64_t>{77, 78, 79, 80}));
  EXPECT_EQ(store.Find("MemoDB")->ByLuid(77)->guid, 1);
  EXPECT_TRUE(store.queue().All().empty());
}

// The handheld stored a pushed Add, but the HotSync broke off before its
// Map arrived. The next HotSync is two-way: the handheld sends the record
// with its database and the Map it kept, in one message. The record is the
// server's, mapped once; it is neither stored twice nor pushed again.
TEST_F(ChangesTest, AMapResentWithTheHandheldsRecordsMapsItOnce) {
  StartService();
  SyncEmptyMemoDbOnce();
  Queue({"add", "MemoDB", "from the server"});
  Handheld cut(service_->baseUrl(), "alice", "secret");
  cut.Send(AlertCmd(cut.NextCmd(), 200, "DBNAME:MemoDB;", 1000, 2000));
  ASSERT_EQ(SyncCommands(cut.Send(Alert222(cut.NextCmd()))).size(), 1u);

  Handheld h(service_->baseUrl(), "alice", "secret");
  Element alerted = h.Send(AlertCmd(h.NextCmd(), 200, "DBNAME:MemoDB;", 1000, 3000));
  ASSERT_EQ(FindAll(alerted, "Alert")[0]->Text("Data"), "200");  // two-way
  Element reply = h.Send(
      Alert222(h.NextCmd()) +
      SyncCmd(h.NextCmd(), "Replace", "MemoDB.pdb", {{77, "from the server"}, {78, "own memo"}}) +
      MapCmd(h.NextCmd(), "DBNAME:MemoDB.pdb;RECID:-1", "DBNAME:MemoDB.pdb;GUID:1", {{-1, 77}}));
  EXPECT_TRUE(SyncCommands(reply).empty());
  long recid = 79;
  RunToFinal(reply, h, recid);
  auto store = Store();
  const cvserver::Database& db = *store.Find("MemoDB");
  EXPECT_EQ(Texts(db), (std::multiset<std::string>{"from the server", "own memo"}));
  EXPECT_EQ(db.ByLuid(77)->guid, 1);
  EXPECT_TRUE(store.queue().All().empty());
}

// The handheld answered a pushed Add with its Map and the service completed
// the session, but the handheld was killed before its database was written:
// the record never reached it. Its next HotSync sends the Map it kept with a
// database that lacks the record. The record is sent again, not dropped as
// deleted on the handheld.
TEST_F(ChangesTest, AMappedRecordMissingFromTheHandheldIsSentAgain) {
  StartService();
  SyncEmptyMemoDbOnce();
  Queue({"add", "MemoDB", "from the server"});
  Handheld killed(service_->baseUrl(), "alice", "secret");
  killed.Send(AlertCmd(killed.NextCmd(), 200, "DBNAME:MemoDB;", 1000, 2000));
  long lostRecid = 77;
  RunToFinal(killed.Send(Alert222(killed.NextCmd())), killed, lostRecid);  // mapped to 77

  Handheld h(service_->baseUrl(), "alice", "secret");
  h.Send(AlertCmd(h.NextCmd(), 200, "DBNAME:MemoDB;", 1000, 3000));  // its anchors are old: slow
  Element reply = h.Send(
      Alert222(h.NextCmd()) + SyncCmd(h.NextCmd(), "Add", "MemoDB.pdb", {{78, "own memo"}}) +
      MapCmd(h.NextCmd(), "DBNAME:MemoDB.pdb;RECID:-1", "DBNAME:MemoDB.pdb;GUID:1", {{-1, 77}}));
  auto commands = SyncCommands(reply);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(cvserver::Base64Decode(commands[0]->Text("Item/Data")), "from the server");
  long recid = 79;
  RunToFinal(reply, h, recid);
  auto store = Store();
  const cvserver::Database& db = *store.Find("MemoDB");
  EXPECT_EQ(Texts(db), (std::multiset<std::string>{"from the server", "own memo"}));
  EXPECT_EQ(db.ByLuid(79)->guid, 1);
  EXPECT_FALSE(db.ByLuid(77));
  EXPECT_TRUE(store.queue().All().empty());
}

TEST_F(ChangesTest, CopiesAndMovesAreMappedThroughTheCarrier) {
  StartService();
  Queue({"add", "MemoDB", "one"});
  Queue({"add", "MemoDB", "two"});
  Handheld first(service_->baseUrl(), "alice", "secret");
  long recid = 10;
  RunToFinal(Begin(first), first, recid);  // records 1 and 2 become 10 and 11

  Queue({"copy", "MemoDB", "1", "ToDoDB.pdb"});
  Queue({"move", "MemoDB", "2", "ToDoDB.pdb"});
  Handheld h(service_->baseUrl(), "alice", "secret");
  Element reply = Begin(h);
  auto copies = FindAll(reply, "Copy"), moves = FindAll(reply, "Move");
  ASSERT_EQ(copies.size(), 1u);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(copies[0]->Text("Item/Source/LocURI"), "DBNAME:MemoDB;RECID:10");
  EXPECT_EQ(copies[0]->Text("Item/Target/LocURI"), "DBNAME:ToDoDB.pdb;RECID:-1");
  EXPECT_EQ(moves[0]->Text("Item/Source/LocURI"), "DBNAME:MemoDB;RECID:11");
  RunToFinal(reply, h, recid);  // the copy becomes 12, the moved record 13

  auto store = Store();
  cvserver::Database* memo = store.Find("MemoDB");
  cvserver::Database* todo = store.Find("ToDoDB");
  ASSERT_NE(todo, nullptr);
  EXPECT_EQ(memo->Count(), 1u);
  EXPECT_EQ(memo->ByLuid(10)->data, "one");
  ASSERT_TRUE(todo->ByLuid(12).has_value());
  EXPECT_EQ(todo->ByLuid(12)->data, "one");
  ASSERT_TRUE(todo->ByLuid(13).has_value());
  EXPECT_EQ(todo->ByLuid(13)->data, "two");
  EXPECT_TRUE(store.queue().All().empty());
}

TEST_F(ChangesTest, GetsReadHandheldRecords) {
  StartService();
  Queue({"get", "MemoDB.pdb", "77"});
  Handheld h(service_->baseUrl(), "alice", "secret");
  Element reply = Begin(h);
  auto gets = FindAll(reply, "Get");
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(gets[0]->Text("Item/Target/LocURI"), "DBNAME:MemoDB.pdb;RECID:77;");
  long recid = 1;
  RunToFinal(reply, h, recid);
  auto store = Store();
  ASSERT_TRUE(store.Find("MemoDB")->ByLuid(77).has_value());
  EXPECT_EQ(store.Find("MemoDB")->ByLuid(77)->data, "handheld DBNAME:MemoDB.pdb;RECID:77;");
  EXPECT_TRUE(store.queue().All().empty());
}

TEST_F(ChangesTest, ManyChangesSpreadOverSeveralMessages) {
  StartService(1200);  // a small message limit
  const int kRecords = 12;
  for (int i = 0; i < kRecords; ++i) Queue({"add", "MemoDB", "record number " + std::to_string(i)});
  Handheld h(service_->baseUrl(), "alice", "secret");
  Element reply = Begin(h);
  int pushedInFirst = static_cast<int>(FindAll(reply, "Add").size());
  EXPECT_GT(pushedInFirst, 0);
  EXPECT_LT(pushedInFirst, kRecords);
  long recid = 100;
  int sent = RunToFinal(reply, h, recid);
  EXPECT_GT(sent, 2);
  EXPECT_LT(sent, 20);  // within the handheld's message limit
  auto store = Store();
  EXPECT_TRUE(store.queue().All().empty());
  for (const auto& r : store.Find("MemoDB")->Records()) EXPECT_TRUE(r.luid.has_value()) << r.guid;
}

TEST_F(ChangesTest, PackageClosesBeforeTheHandheldsMessageLimit) {
  StartService(200);  // one command per message
  const int kRecords = 30;
  for (int i = 0; i < kRecords; ++i) Queue({"add", "MemoDB", "r" + std::to_string(i)});
  Handheld h(service_->baseUrl(), "alice", "secret");
  long recid = 1;
  int sent = 2 + RunToFinal(Begin(h), h, recid);
  EXPECT_LE(sent, 21);  // the handheld sends at most 20 messages after its first
  auto store = Store();
  size_t mapped = 0;
  for (const auto& r : store.Find("MemoDB")->Records()) mapped += r.luid.has_value();
  EXPECT_GT(mapped, 0u);
  EXPECT_EQ(mapped + store.queue().All().size(), static_cast<size_t>(kRecords));  // the rest waits
}

}  // namespace
}  // namespace cvtest
