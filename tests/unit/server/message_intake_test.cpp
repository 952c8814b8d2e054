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
  EXPECT_NE(ServiceLog().find("malformed message from 127.0.0.1: too many elements"), std::string::npos);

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
  ASSERT_EQ(store.Find("MemoDB")->records.size(), records.size());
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
  EXPECT_TRUE(!db || db->records.empty());
}

}  // namespace
}  // namespace cvtest
