// Authentication, the sync-mode decision and the handheld's own records.
#include "server_peer.h"

#include "alerts.h"

namespace cvtest {
namespace {

using cvserver::Element;

// Each test gets its own temporary folder holding user alice/secret, and a service started on it
// before the test body runs.
class ConversationTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // The base SetUp must come first, because it creates dir_ and the user that StartService
    // points the service at.
    StartService();
  }
  // One whole session for MemoDB; returns the sync mode the server alerted.
  int SyncMemo(long last, long next, const std::vector<ClientRecord>& records = {}) {
    // The first message carries credentials and asks for two-way sync (200). The server's own
    // Alert for MemoDB states the mode it actually chose.
    Handheld h(service_->baseUrl(), "alice", "secret");
    Element reply = h.Send(AlertCmd(h.NextCmd(), 200, "APPID:1001;DBNAME:MemoDB;", last, next));
    auto alerts = FindAll(reply, "Alert");
    EXPECT_EQ(alerts.size(), 1u);
    // Returns 0 when no Alert came back, so that alerts[0] is never read from an empty vector.
    if (alerts.empty()) return 0;
    int mode = std::atoi(alerts[0]->Text("Data").c_str());
    std::string more = Alert222(h.NextCmd());
    // A slow sync (201) sends the records as Add; otherwise the handheld's full list is sent as
    // Replace.
    if (!records.empty()) more += SyncCmd(h.NextCmd(), mode == 201 ? "Add" : "Replace", "MemoDB.pdb", records);
    // Records that the server adds get handheld numbers counting up from 500, through the Maps
    // that RunToFinal sends.
    long recid = 500;
    // 0 means the reply to this second message already carried Final, so no further messages were
    // needed.
    EXPECT_EQ(RunToFinal(h.Send(more), h, recid), 0);
    return mode;
  }
};

// Accepted credentials get header Status 212; every other case gets 401. An empty type makes
// Compose leave out Cred entirely. The upper-case type is expected to be accepted like the
// lower-case one.
TEST_F(ConversationTest, CredentialsAreCheckedForEachType) {
  struct Case {
    const char* user;
    const char* password;
    const char* type;
    int headerStatus;
  } cases[] = {
      {"alice", "secret", "auth-clear", 212},
      {"alice", "secret", "auth-basic", 212},
      {"alice", "secret", "AUTH-BASIC", 212},
      {"alice", "wrong", "auth-clear", 401},
      {"alice", "wrong", "auth-basic", 401},
      {"mallory", "secret", "auth-clear", 401},
      {"alice", "secret", "auth-digest", 401},
      {"alice", "secret", "", 401},  // no Cred at all
      {"bob", "a&b", "auth-clear", 212},  // the handheld writes "&" unescaped
  };
  // bob must exist before the loop, because one case logs in as bob with a password containing
  // "&".
  ASSERT_EQ(Admin({"user", "add", dir_, "bob", "a&b"}), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.password + "/" + c.type);
    Handheld h(service_->baseUrl(), c.user, c.password, c.type);
    Element reply = h.Send(AlertCmd(h.NextCmd(), 200, "DBNAME:MemoDB;", 0, 1000));
    // A refusal still arrives as HTTP 200; the refusal is carried in the SyncHdr Status.
    ASSERT_EQ(h.lastHttpStatus(), 200);
    EXPECT_EQ(HeaderStatus(reply), c.headerStatus);
    bool accepted = c.headerStatus == 212;
    // find returns 0 when RespURI begins with the service's "/sync/" path. A refused session gets
    // no such RespURI, so the result is npos.
    EXPECT_EQ(reply.Text("SyncHdr/RespURI").find(service_->baseUrl() + "/sync/"),
              accepted ? 0u : std::string::npos);
    EXPECT_EQ(FindAll(reply, "Chal").size(), accepted ? 0u : 1u);
    EXPECT_EQ(HasFinal(reply), !accepted);  // a refusal ends the conversation
    EXPECT_EQ(FindAll(reply, "Alert").empty(), !accepted);
  }
}

// The second message has no Cred, because Send set authenticated_ after the 212. The server must
// recognise the session through the RespURI path alone.
TEST_F(ConversationTest, LaterMessagesNeedNoCredentials) {
  Handheld h(service_->baseUrl(), "alice", "secret");
  h.Send(AlertCmd(h.NextCmd(), 200, "DBNAME:MemoDB;", 0, 1000));
  Element second = h.Send(Alert222(h.NextCmd()));
  EXPECT_EQ(h.lastHttpStatus(), 200);
  EXPECT_EQ(HeaderStatus(second), 200);
}

// The server stores Next after each sync. Trace: (0,1000) finds nothing stored and gives 201,
// storing 1000. (1000,2000) matches and gives 200, storing 2000. (1500,3000) does not match and
// gives 201, storing 3000. (3000,4000) gives 200, storing 4000.
TEST_F(ConversationTest, TwoWayOnlyWhenTheLastAnchorMatches) {
  EXPECT_EQ(SyncMemo(0, 1000), 201);     // never synchronized: slow
  EXPECT_EQ(SyncMemo(1000, 2000), 200);  // Last is the Next stored last time
  EXPECT_EQ(SyncMemo(1500, 3000), 201);  // the handheld lost track: slow
  EXPECT_EQ(SyncMemo(3000, 4000), 200);
  EXPECT_EQ(*Store().Find("MemoDB")->anchor, cvserver::HandheldAnchor("4000"));
}

// -282844800 + 2,082,844,800 = 1800000000, so the reply's Last is expected in the handheld's own
// time base. Next 0 comes back as "0".
TEST_F(ConversationTest, AnchorsComeBackInTheHandheldsOwnTimeBase) {
  Handheld h(service_->baseUrl(), "alice", "secret");
  // The client sends its stored anchors shifted by -2,082,844,800 seconds.
  Element reply = h.Send(AlertCmd(h.NextCmd(), 200, "DBNAME:MemoDB;", -282844800, 0));
  auto alerts = FindAll(reply, "Alert");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->Text("Item/Meta/Anchor/Last"), "1800000000");
  EXPECT_EQ(alerts[0]->Text("Item/Meta/Anchor/Next"), "0");
  EXPECT_EQ(alerts[0]->Text("Item/Target/LocURI"), "DBNAME:MemoDB;");
  // Signed or unsigned, the same wire value; stored as the handheld's own value.
  EXPECT_EQ(cvserver::HandheldAnchor("4012122496"), 1800000000u);
  EXPECT_EQ(cvserver::HandheldAnchor("-282844800"), 1800000000u);
}

// Three alerts in one message. The APPID-only address gets Status 200 but no Alert back. An
// 80-character name and ".pdb" with no name each get 400. None of them creates a database.
TEST_F(ConversationTest, ApplicationAlertsAndUnusableNamesGetNoSyncMode) {
  Handheld h(service_->baseUrl(), "alice", "secret");
  Element reply = h.Send(AlertCmd(h.NextCmd(), 200, "APPID:1001;", 0, 1000) +
                         AlertCmd(h.NextCmd(), 200, "DBNAME:" + std::string(80, 'x') + ";", 0, 1000) +
                         AlertCmd(h.NextCmd(), 200, "DBNAME:.pdb;", 0, 1000));
  EXPECT_TRUE(FindAll(reply, "Alert").empty());
  std::vector<std::string> codes;
  for (const Element* s : FindAll(reply, "Status"))
    if (s->Text("Cmd") == "Alert") codes.push_back(s->Text("Data"));
  EXPECT_EQ(codes, (std::vector<std::string>{"200", "400", "400"}));
  EXPECT_TRUE(Store().databases().empty());
}

// After the first sync, Last 1000 matches the stored anchor, which would allow 200. The handheld
// asks for 201 anyway and gets 201 back.
TEST_F(ConversationTest, SlowSyncRequestIsHonoured) {
  SyncMemo(0, 1000);
  Handheld h(service_->baseUrl(), "alice", "secret");
  Element reply = h.Send(AlertCmd(h.NextCmd(), 201, "DBNAME:MemoDB;", 1000, 2000));
  EXPECT_EQ(FindAll(reply, "Alert")[0]->Text("Data"), "201");
}

// Record 12 holds an embedded NUL byte. Base64 carries it intact, and std::string("bin\0ary", 7)
// keeps all seven bytes.
TEST_F(ConversationTest, HandheldRecordsAreStoredAndMirrored) {
  SyncMemo(0, 1000, {{11, "first memo"}, {12, std::string("bin\0ary", 7)}});
  auto store = Store();
  // "memodb" here and "MemoDB" below are both expected to find the database stored under the name
  // "MemoDB.pdb".
  cvserver::Database* db = store.Find("memodb");
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(db->name, "MemoDB.pdb");
  ASSERT_EQ(db->Count(), 2u);
  EXPECT_EQ(db->ByLuid(11)->data, "first memo");
  EXPECT_EQ(db->ByLuid(12)->data, std::string("bin\0ary", 7));

  // The next full send no longer has record 11 and changes record 12.
  SyncMemo(1000, 2000, {{12, "edited"}, {13, "new"}});
  store = Store();
  db = store.Find("MemoDB");
  EXPECT_FALSE(db->ByLuid(11).has_value());
  EXPECT_EQ(db->ByLuid(12)->data, "edited");
  EXPECT_EQ(db->ByLuid(13)->data, "new");
}

// The Add with CmdID 7 has Data that is not valid base64. It must get Status 400 referring to
// CmdRef 7, and no record may be stored.
TEST_F(ConversationTest, MalformedRecordsAreRefusedNotStored) {
  Handheld h(service_->baseUrl(), "alice", "secret");
  h.Send(AlertCmd(h.NextCmd(), 201, "DBNAME:MemoDB;", 0, 1000));
  std::string sync = "<Sync><Add><CmdID>7</CmdID><Meta><Format>b64</Format></Meta>"
                     "<Item><Source><LocURI>DBNAME:MemoDB.pdb;RECID:3;</LocURI></Source>"
                     "<Data>not base64!</Data></Item></Add></Sync>";
  Element reply = h.Send(Alert222(h.NextCmd()) + sync);
  bool refused = false;
  for (const Element* s : FindAll(reply, "Status"))
    refused |= s->Text("CmdRef") == "7" && s->Text("Data") == "400";
  EXPECT_TRUE(refused);
  auto store = Store();
  cvserver::Database* db = store.Find("MemoDB");
  EXPECT_TRUE(!db || db->Count() == 0);
}

}  // namespace
}  // namespace cvtest
