// The admin verbs: what they do to a user's server data before any sync.
#include "server_peer.h"

#include "accounts.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace cvtest {
namespace {

// Adds helpers that drive the admin verbs for the account alice and read back her stored queue.
class AdminTest : public ServerTest {
 protected:
  int Queue(std::vector<std::string> words) {
    // Prefixes "queue", the data folder and "alice", so Queue({"add","MemoDB","x"}) runs the
    // command queue <folder> alice add MemoDB x.
    words.insert(words.begin(), {"queue", dir_, "alice"});
    return Admin(words);
  }
  // Gives a record the handheld number luid, as a completed sync would.
  void MapRecord(const std::string& db, int64_t guid, int64_t luid) {
    // Loads the store, gives the record its number, and empties the queue, so only later admin
    // actions appear in it. A failed save stops the test and shows the error.
    auto store = Store();
    store.Find(db)->SetLuid(guid, luid);
    store.queue().Clear();
    std::string error;
    ASSERT_TRUE(store.Save(error)) << error;
  }
  std::string QueuedOps() {
    std::string ops;
    auto store = Store();
    // Each op name is followed by a space, so a queue of one add gives "add " and an empty queue
    // gives "".
    for (const auto& c : store.queue().All()) ops += std::string(cvserver::ChangeOpName(c.op)) + " ";
    return ops;
  }
};

TEST_F(AdminTest, ChangesToRecordsNotYetOnTheHandheldFoldIntoTheirAdd) {
  // The database is named with .pdb here but found later as MemoDB. Its first record gets the
  // number 1 used by the replace.
  ASSERT_EQ(Queue({"add", "MemoDB.pdb", "draft"}), 0);
  ASSERT_EQ(Queue({"replace", "MemoDB", "1", "final"}), 0);
  // Replacing a record not yet on the handheld changes the data of its queued add instead of
  // queuing a new op.
  EXPECT_EQ(QueuedOps(), "add ");
  EXPECT_EQ(Store().Find("MemoDB")->ByGuid(1)->data, "final");
  ASSERT_EQ(Queue({"move", "MemoDB", "1", "ToDoDB"}), 0);
  EXPECT_EQ(QueuedOps(), "add ");
  auto store = Store();
  EXPECT_TRUE(store.Find("MemoDB")->Count() == 0);
  // After the move, the queued add targets the other database, stored as a lowercase name.
  EXPECT_EQ(store.queue().All()[0].db, "tododb");
  ASSERT_EQ(Queue({"delete", "ToDoDB", "1"}), 0);
  // Deleting a record whose add is still queued drops the add, so nothing is left to send.
  EXPECT_EQ(QueuedOps(), "");
  EXPECT_TRUE(Store().Find("ToDoDB")->Count() == 0);
}

TEST_F(AdminTest, ChangesToHandheldRecordsAreQueuedByTheirNumber) {
  ASSERT_EQ(Queue({"add", "MemoDB", "memo"}), 0);
  MapRecord("MemoDB", 1, 31);
  // A replace given an @-prefixed path to a missing file exits with 1.
  ASSERT_EQ(Queue({"replace", "MemoDB", "1", "@" + dir_ + "/missing"}), 1);
  ASSERT_EQ(Queue({"replace", "MemoDB", "1", "new text"}), 0);
  ASSERT_EQ(Queue({"copy", "MemoDB", "1", "ToDoDB"}), 0);
  ASSERT_EQ(Queue({"get", "MemoDB", "8"}), 0);
  ASSERT_EQ(Queue({"delete", "MemoDB", "1"}), 0);
  EXPECT_EQ(QueuedOps(), "copy get delete ");  // the delete makes the replace moot
  auto store = Store();
  // The copy and the delete refer to the handheld record by its number 31, not by its server guid
  // 1.
  EXPECT_EQ(store.queue().All()[0].luid, 31);
  EXPECT_EQ(store.queue().All()[2].luid, 31);
  EXPECT_EQ(store.Find("ToDoDB")->ByGuid(store.queue().All()[0].newGuid)->data, "new text");
}

TEST_F(AdminTest, BadArgumentsChangeNothing) {
  // In order: a missing record, a record number that is not numeric, an empty name, an
  // 80-character name and an unknown action.
  const std::vector<std::vector<std::string>> bad = {
      {"replace", "MemoDB", "9", "x"},  // no such record
      {"get", "MemoDB", "seven"},
      {"add", "", "x"},
      {"add", std::string(80, 'n'), "x"},
      {"frobnicate", "MemoDB", "1"},
  };
  for (const auto& words : bad) EXPECT_EQ(Queue(words), 1) << words[0];
  // A user name containing path parts and a catalogue file that does not exist are refused as
  // well.
  EXPECT_EQ(Admin({"user", "add", dir_, "../evil", "pw"}), 1);
  EXPECT_EQ(Admin({"catalog", "add", dir_, dir_ + "/no-such-file"}), 1);
  auto store = Store();
  // None of the refused commands left any database or queued change behind.
  EXPECT_TRUE(store.databases().empty());
  EXPECT_TRUE(store.queue().All().empty());
}

TEST_F(AdminTest, DumpShowsRecordsQueueAndInstalledFiles) {
  ASSERT_EQ(Queue({"add", "MemoDB.pdb", "hello\x01world"}), 0);
  std::string command = std::string(CORVANE_BIN) + "/corvane-server dump " + dir_ + " alice";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  // Reads the dump in chunks of up to 511 bytes until end of output.
  for (char buf[512]; fgets(buf, sizeof buf, out);) text += buf;
  EXPECT_EQ(pclose(out), 0);
  EXPECT_NE(text.find("database MemoDB.pdb  anchor none  1 records"), std::string::npos) << text;
  // The 0x01 byte shows as a dot, "-" means no handheld number yet, and "11 bytes" counts the
  // control byte too.
  EXPECT_NE(text.find("record 1  handheld -  11 bytes  \"hello.world\""), std::string::npos) << text;
  EXPECT_NE(text.find("queued #1 add memodb record 1"), std::string::npos) << text;
}

TEST_F(AdminTest, CommandLineCasesExitAndSayWhy) {
  std::string d = dir_, missing = dir_ + "/missing";
  struct Case {
    std::string args;
    int code;
    std::string says;
  } cases[] = {
      {"--version", 0, "corvane-server 1."},
      {"--help", 0, "exit codes:"},
      {"user list " + d, 0, "alice"},
      {"user passwd " + d + " nobody pw", 1, "no account \"nobody\""},
      {"user remove " + d + " nobody", 1, "no account \"nobody\""},
      {"user frob " + d, 1, "unknown action \"user frob\""},
      {"user list " + missing, 1, "data folder " + missing + " does not exist"},
      {"queue " + d + " nobody add MemoDB x", 1, "no account \"nobody\""},
      {"queue " + d + " alice frobnicate MemoDB 1", 1, "unknown action \"queue frobnicate\""},
      {"queue " + missing + " alice list", 1, "does not exist"},
      {"catalog list " + missing, 1, "does not exist"},
      {"catalog frob " + d, 1, "unknown action \"catalog frob\""},
      {"catalog remove " + d + " Nothing.prc", 1, "no file \"Nothing.prc\""},
      {"dump " + d + " nobody", 1, "no account \"nobody\""},
      {"dump " + missing + " alice", 1, "does not exist"},
      {"frob", 1, "unknown verb \"frob\""},
      {"--listen 127.0.0.1:0 --data " + missing, 2, "does not exist"},
  };
  // Each case must give both the expected exit code and output containing the reason. Code 2 comes
  // only from the listen form with a missing data folder.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::string output;
    EXPECT_EQ(RunProgram(c.args, output), c.code);
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
  }
  // The failed commands for nobody created no data under that name.
  EXPECT_TRUE(Store("nobody").databases().empty());
}

TEST_F(AdminTest, AccountsQueuesAndTheCatalogueCanBeListedAndChanged) {
  ASSERT_EQ(Admin({"user", "add", dir_, "bob", "pw"}), 0);
  ASSERT_EQ(Admin({"user", "passwd", dir_, "bob", "new"}), 0);
  cvserver::Accounts accounts(dir_);
  std::string error;
  ASSERT_TRUE(accounts.Load(error));
  // Only the changed password is checked, and it must be accepted.
  EXPECT_TRUE(accounts.Check("bob", "new"));

  ASSERT_EQ(Queue({"add", "MemoDB", "one"}), 0);
  ASSERT_EQ(Queue({"add", "MemoDB", "two"}), 0);
  std::string output;
  EXPECT_EQ(RunProgram("queue " + dir_ + " alice list", output), 0);
  EXPECT_NE(output.find("#2 add memodb record 2"), std::string::npos) << output;
  EXPECT_EQ(Queue({"clear"}), 0);
  EXPECT_TRUE(Store().queue().All().empty());
  // clear empties only the queue, so both server records are still stored.
  EXPECT_EQ(Store().Find("MemoDB")->Count(), 2u);  // the server's records stay

  std::ofstream(dir_ + "/Game.prc") << "game";
  ASSERT_EQ(Admin({"catalog", "add", dir_, dir_ + "/Game.prc"}), 0);
  EXPECT_EQ(RunProgram("catalog list " + dir_, output), 0);
  // Each catalogue line gives a file name and a kind, here plain.
  EXPECT_EQ(output, "Game.prc  plain\n");
  EXPECT_EQ(Admin({"catalog", "remove", dir_, "Game.prc"}), 0);
  // Removing a file also deletes its stored copy under catalog/files.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/catalog/files/Game.prc"));
  EXPECT_EQ(RunProgram("catalog list " + dir_, output), 0);
  EXPECT_EQ(output, "");

  ASSERT_EQ(Admin({"user", "remove", dir_, "alice"}), 0);
  // Removing a user also drops that user's stored databases.
  EXPECT_TRUE(Store("alice").databases().empty());
  EXPECT_EQ(RunProgram("user list " + dir_, output), 0);
  EXPECT_EQ(output, "bob\n");
}

}  // namespace
}  // namespace cvtest
