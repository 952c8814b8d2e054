// The admin verbs: what they do to a user's server data before any sync.
#include "server_peer.h"

#include <cstdio>

namespace cvtest {
namespace {

class AdminTest : public ServerTest {
 protected:
  int Queue(std::vector<std::string> words) {
    words.insert(words.begin(), {"queue", dir_, "alice"});
    return Admin(words);
  }
  // Gives a record the handheld number luid, as a completed sync would.
  void MapRecord(const std::string& db, int64_t guid, int64_t luid) {
    auto store = Store();
    store.Find(db)->SetLuid(*store.Find(db)->ByGuid(guid), luid);
    store.queue().clear();
    std::string error;
    ASSERT_TRUE(store.Save(error)) << error;
  }
  std::string QueuedOps() {
    std::string ops;
    auto store = Store();
    for (const auto& c : store.queue()) ops += std::string(cvserver::ChangeOpName(c.op)) + " ";
    return ops;
  }
};

TEST_F(AdminTest, ChangesToRecordsNotYetOnTheHandheldFoldIntoTheirAdd) {
  ASSERT_EQ(Queue({"add", "MemoDB.pdb", "draft"}), 0);
  ASSERT_EQ(Queue({"replace", "MemoDB", "1", "final"}), 0);
  EXPECT_EQ(QueuedOps(), "add ");
  EXPECT_EQ(Store().Find("MemoDB")->ByGuid(1)->data, "final");
  ASSERT_EQ(Queue({"move", "MemoDB", "1", "ToDoDB"}), 0);
  EXPECT_EQ(QueuedOps(), "add ");
  auto store = Store();
  EXPECT_TRUE(store.Find("MemoDB")->records.empty());
  EXPECT_EQ(store.queue()[0].db, "tododb");
  ASSERT_EQ(Queue({"delete", "ToDoDB", "1"}), 0);
  EXPECT_EQ(QueuedOps(), "");
  EXPECT_TRUE(Store().Find("ToDoDB")->records.empty());
}

TEST_F(AdminTest, ChangesToHandheldRecordsAreQueuedByTheirNumber) {
  ASSERT_EQ(Queue({"add", "MemoDB", "memo"}), 0);
  MapRecord("MemoDB", 1, 31);
  ASSERT_EQ(Queue({"replace", "MemoDB", "1", "@" + dir_ + "/missing"}), 1);
  ASSERT_EQ(Queue({"replace", "MemoDB", "1", "new text"}), 0);
  ASSERT_EQ(Queue({"copy", "MemoDB", "1", "ToDoDB"}), 0);
  ASSERT_EQ(Queue({"get", "MemoDB", "8"}), 0);
  ASSERT_EQ(Queue({"delete", "MemoDB", "1"}), 0);
  EXPECT_EQ(QueuedOps(), "copy get delete ");  // the delete makes the replace moot
  auto store = Store();
  EXPECT_EQ(store.queue()[0].luid, 31);
  EXPECT_EQ(store.queue()[2].luid, 31);
  EXPECT_EQ(store.Find("ToDoDB")->ByGuid(store.queue()[0].newGuid)->data, "new text");
}

TEST_F(AdminTest, BadArgumentsChangeNothing) {
  const std::vector<std::vector<std::string>> bad = {
      {"replace", "MemoDB", "9", "x"},  // no such record
      {"get", "MemoDB", "seven"},
      {"add", "", "x"},
      {"add", std::string(80, 'n'), "x"},
      {"frobnicate", "MemoDB", "1"},
  };
  for (const auto& words : bad) EXPECT_EQ(Queue(words), 1) << words[0];
  EXPECT_EQ(Admin({"user", "add", dir_, "../evil", "pw"}), 1);
  EXPECT_EQ(Admin({"catalog", "add", dir_, dir_ + "/no-such-file"}), 1);
  auto store = Store();
  EXPECT_TRUE(store.databases().empty());
  EXPECT_TRUE(store.queue().empty());
}

TEST_F(AdminTest, DumpShowsRecordsQueueAndInstalledFiles) {
  ASSERT_EQ(Queue({"add", "MemoDB.pdb", "hello\x01world"}), 0);
  std::string command = std::string(CORVANE_BIN) + "/corvane-server dump " + dir_ + " alice";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  for (char buf[512]; fgets(buf, sizeof buf, out);) text += buf;
  EXPECT_EQ(pclose(out), 0);
  EXPECT_NE(text.find("database MemoDB.pdb  anchor none  1 records"), std::string::npos) << text;
  EXPECT_NE(text.find("record 1  handheld -  11 bytes  \"hello.world\""), std::string::npos) << text;
  EXPECT_NE(text.find("queued #1 add memodb record 1"), std::string::npos) << text;
}

}  // namespace
}  // namespace cvtest
