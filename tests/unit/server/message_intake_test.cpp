// How messages are taken in: nothing of an unknown sender's body is parsed,
// and a package of many records streams through.
#include "server_peer.h"

#include "text_files.h"

namespace cvtest {
namespace {

using cvserver::Element;

class MessageIntakeTest : public ServerTest {
 protected:
  std::string ServiceLog() { return cvserver::ReadWholeFile(dir_ + "/log/server.log").value_or(""); }
};

TEST_F(MessageIntakeTest, AnUnknownSendersBodyIsNotParsed) {
  StartService(64 * 1024, 8 * 1024 * 1024);
  std::string bulk;
  for (int i = 0; i < 1000000; ++i) bulk += "<a/>";  // 4 MB of empty elements
  httplib::Client http(service_->baseUrl());

  // Wrong credentials: refused as soon as the header has been read.
  Handheld wrong(service_->baseUrl(), "alice", "guess");
  std::string message = wrong.Compose("<Alert><CmdID>1</CmdID>" + bulk + "</Alert>");
  auto res = http.Post("/", message, "application/vnd.syncml+xml");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  Element reply;
  std::string error;
  ASSERT_TRUE(cvserver::ParseMessage(res->body, reply, error)) << error;
  EXPECT_EQ(HeaderStatus(reply), 401);

  // A header stuffed with elements never reaches the credentials.
  std::string stuffed = "<SyncAgent><SyncHdr><MsgID>1</MsgID>" + bulk + "</SyncHdr></SyncAgent>";
  res = http.Post("/", stuffed, "application/vnd.syncml+xml");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  EXPECT_NE(ServiceLog().find("message from 127.0.0.1 refused: malformed message: too many elements"),
            std::string::npos);

  // Over the body limit: refused unread, and the log says why.
  res = http.Post("/", std::string(9 * 1024 * 1024, ' '), "application/vnd.syncml+xml");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 413);
  EXPECT_NE(ServiceLog().find("refused: body of 9437184 bytes, more than the 8388608 of --max-body"),
            std::string::npos);

  // A body before its header is not taken either.
  res = http.Post("/", "<SyncAgent><SyncBody>" + bulk + "</SyncBody></SyncAgent>",
                  "application/vnd.syncml+xml");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
}

TEST_F(MessageIntakeTest, ALargePackageStreamsThrough) {
  StartService(64 * 1024, 64 * 1024 * 1024);
  std::vector<ClientRecord> records;
  for (long i = 0; i < 20000; ++i) records.push_back({1000 + i, "memo number " + std::to_string(i)});
  Handheld h(service_->baseUrl(), "alice", "secret");
  h.Send(AlertCmd(h.NextCmd(), 201, "DBNAME:MemoDB;", 0, 1000));
  Element reply = h.Send(Alert222(h.NextCmd()) + SyncCmd(h.NextCmd(), "Add", "MemoDB.pdb", records));
  ASSERT_EQ(h.lastHttpStatus(), 200);
  long recid = 1;
  RunToFinal(reply, h, recid);
  auto store = Store();
  ASSERT_EQ(store.Find("MemoDB")->Count(), records.size());
  EXPECT_EQ(store.Find("MemoDB")->ByLuid(1000 + 12345)->data, "memo number 12345");
}

TEST_F(MessageIntakeTest, AMessageCutShortChangesNothingStored) {
  StartService();
  Handheld h(service_->baseUrl(), "alice", "secret");
  h.Send(AlertCmd(h.NextCmd(), 201, "DBNAME:MemoDB;", 0, 1000));
  std::string message = h.Compose(Alert222(h.NextCmd()) +
                                  SyncCmd(h.NextCmd(), "Add", "MemoDB.pdb", {{1, "one"}, {2, "two"}}));
  message.resize(message.find("</Sync>"));  // the records arrived, the end did not
  httplib::Client http(service_->baseUrl());
  auto res = http.Post(h.path().c_str(), message, "application/vnd.syncml+xml");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  auto store = Store();
  const cvserver::Database* db = store.Find("MemoDB");
  EXPECT_TRUE(!db || db->Count() == 0);
}

TEST_F(MessageIntakeTest, AnAccountStoresNoMoreThanItsLimits) {
  cvserver::ServiceConfig config;
  config.accountLimits = {2, 3, 40};
  config.logFile = dir_ + "/all.log";
  StartService(config);
  Handheld h(service_->baseUrl(), "alice", "secret");
  Element first = h.Send(AlertCmd(h.NextCmd(), 201, "DBNAME:MemoDB;", 0, 1000) +
                         AlertCmd(h.NextCmd(), 201, "DBNAME:ToDoDB;", 0, 1000) +
                         AlertCmd(h.NextCmd(), 201, "DBNAME:DateBookDB;", 0, 1000));
  std::vector<int> alertCodes;
  for (const Element* status : FindAll(first, "Status"))
    if (status->Text("Cmd") == "Alert") alertCodes.push_back(std::stoi(status->Text("Data")));
  EXPECT_EQ(alertCodes, (std::vector<int>{200, 200, 420}));

  // Four records where three fit; then bytes run out in the other database.
  Element reply = h.Send(Alert222(h.NextCmd()) +
                         SyncCmd(h.NextCmd(), "Add", "MemoDB.pdb",
                                 {{1, "one"}, {2, "two"}, {3, "three"}, {4, "four"}}) +
                         SyncCmd(h.NextCmd(), "Add", "ToDoDB.pdb", {{5, std::string(30, 'x')}}));
  std::vector<int> syncCodes;
  for (const Element* status : FindAll(reply, "Status"))
    if (status->Text("Cmd") == "Add") syncCodes.push_back(std::stoi(status->Text("Data")));
  EXPECT_EQ(syncCodes, (std::vector<int>{420, 420}));
  auto store = Store();
  EXPECT_EQ(store.Find("MemoDB")->Count(), 3u);
  EXPECT_TRUE(store.Find("ToDoDB")->Count() == 0);
  EXPECT_EQ(store.Find("DateBookDB"), nullptr);
  auto log = cvserver::ReadWholeFile(dir_ + "/all.log").value_or("");
  EXPECT_NE(log.find("3 records stored, 1 refused: over the account's limits"), std::string::npos) << log;
  EXPECT_NE(log.find("alert 201 for DateBookDB: refused, the account has its most databases"),
            std::string::npos);
}

}  // namespace
}  // namespace cvtest
