// How messages are taken in: nothing of an unknown sender's body is parsed,
// a package of many records streams through, and nothing is stored (or
// locked) before the whole message has arrived.
#include "server_peer.h"

#include "storage.h"
#include "text_files.h"

#include <chrono>
#include <future>
#include <thread>

namespace cvtest {
namespace {

using cvserver::Element;

class MessageIntakeTest : public ServerTest {
 protected:
  std::string ServiceLog() { return cvserver::ReadWholeFile(dir_ + "/log/server.log").value_or(""); }
  std::string AllLog() { return cvserver::ReadWholeFile(dir_ + "/all.log").value_or(""); }
  void StartLoggingToOneFile() {
    cvserver::ServiceConfig config;
    config.logFile = dir_ + "/all.log";
    StartService(config);
  }
  // Waits until the service has begun reading the session's message
  // `number` (its header is answered before the records that follow it in
  // the same bytes), and a moment more for what followed.
  void WaitUntilReading(int number) {
    std::string line = "message " + std::to_string(number) + " from the handheld";
    for (int i = 0; i < 600 && AllLog().find(line) == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(AllLog().find(line), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // Runs SQL on the store from a connection of the test's own.
  void OnStore(const char* sql) {
    cvserver::Storage storage;
    std::string error;
    ASSERT_TRUE(storage.Open(dir_, error)) << error;
    ASSERT_TRUE(storage.Exec(sql, error)) << error;
  }
};

std::vector<int> StatusCodesFor(const Element& reply, const std::string& cmd) {
  std::vector<int> codes;
  for (const Element* status : FindAll(reply, "Status"))
    if (status->Text("Cmd") == cmd) codes.push_back(std::stoi(status->Text("Data")));
  return codes;
}

std::vector<ClientRecord> Memos(long first, int count) {
  std::vector<ClientRecord> records;
  for (long i = 0; i < count; ++i) records.push_back({first + i, "memo " + std::to_string(first + i)});
  return records;
}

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

// A message posted over a connection of its own that stops just before its
// "</Sync>" until Release(): a handheld that sends slowly.
class HeldMessage {
 public:
  HeldMessage(const std::string& baseUrl, const std::string& path, std::string message)
      : message_(std::move(message)), released_(release_.get_future().share()) {
    const size_t cut = message_.find("</Sync>");
    sender_ = std::thread([this, baseUrl, path, cut] {
      httplib::Client http(baseUrl);
      http.set_read_timeout(std::chrono::seconds(60));
      reply_.set_value(http.Post(
          path, message_.size(),
          [&](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset == 0) return sink.write(message_.data(), cut);
            released_.wait();
            return sink.write(message_.data() + offset, message_.size() - offset);
          },
          "application/vnd.syncml+xml"));
    });
  }
  ~HeldMessage() { Release(); }

  // Sends the rest; the parsed reply, or an empty element when none came.
  Element Release() {
    if (!sender_.joinable()) return {};
    release_.set_value();
    sender_.join();
    httplib::Result res = reply_.get_future().get();
    Element reply;
    std::string error;
    if (!res || res->status != 200 || !cvserver::ParseMessage(res->body, reply, error)) return {};
    return reply;
  }

 private:
  std::string message_;
  std::promise<void> release_;
  std::shared_future<void> released_;
  std::promise<httplib::Result> reply_;
  std::thread sender_;
};

// A handheld that sends slowly must not hold up anybody else: while
// alice's message has arrived only up to the end of its records, bob makes a
// whole HotSync that stores records, and alice's records are stored only
// once her message is complete.
TEST_F(MessageIntakeTest, AMessageStillArrivingKeepsNoOtherUserWaiting) {
  ASSERT_EQ(Admin({"user", "add", dir_, "bob", "pw"}), 0);
  StartLoggingToOneFile();
  Handheld alice(service_->baseUrl(), "alice", "secret");
  alice.Send(AlertCmd(alice.NextCmd(), 201, "DBNAME:MemoDB;", 0, 1000));
  HeldMessage held(service_->baseUrl(), alice.path(),
                   alice.Compose(Alert222(alice.NextCmd()) +
                                 SyncCmd(alice.NextCmd(), "Add", "MemoDB.pdb", Memos(1, 300))));
  WaitUntilReading(2);

  const auto bobStarted = std::chrono::steady_clock::now();
  Handheld bob(service_->baseUrl(), "bob", "pw");
  bob.Send(AlertCmd(bob.NextCmd(), 201, "DBNAME:MemoDB;", 0, 1000));
  Element bobReply = bob.Send(Alert222(bob.NextCmd()) +
                              SyncCmd(bob.NextCmd(), "Add", "MemoDB.pdb", Memos(500, 20)));
  ASSERT_EQ(HeaderStatus(bobReply), 200);
  EXPECT_EQ(StatusCodesFor(bobReply, "Add"), std::vector<int>{200});
  long recid = 1;
  RunToFinal(bobReply, bob, recid);
  // Well inside the store's 30 s wait for its write lock.
  EXPECT_LT(std::chrono::steady_clock::now() - bobStarted, std::chrono::seconds(20));
  EXPECT_EQ(Store("bob").Find("MemoDB")->Count(), 20u);
  {
    auto meanwhile = Store();
    const cvserver::Database* pending = meanwhile.Find("MemoDB");
    EXPECT_TRUE(!pending || pending->Count() == 0);
  }

  Element reply = held.Release();
  EXPECT_EQ(HeaderStatus(reply), 200);
  EXPECT_EQ(StatusCodesFor(reply, "Add"), std::vector<int>{200});
  auto store = Store();
  ASSERT_EQ(store.Find("MemoDB")->Count(), 300u);
  EXPECT_EQ(store.Find("MemoDB")->ByLuid(123)->data, "memo 123");
}

// An administrator's change made while a message arrives is kept beside
// the message's records, even in a database the message brings first:
// record numbers are taken when the message is applied, not when it began.
TEST_F(MessageIntakeTest, ChangesQueuedWhileAMessageArrivesAreKept) {
  StartLoggingToOneFile();
  Handheld alice(service_->baseUrl(), "alice", "secret");
  alice.Send(AlertCmd(alice.NextCmd(), 201, "DBNAME:MemoDB;", 0, 1000));
  HeldMessage held(service_->baseUrl(), alice.path(),
                   alice.Compose(Alert222(alice.NextCmd()) +
                                 SyncCmd(alice.NextCmd(), "Add", "ToDoDB.pdb", Memos(1, 3))));
  WaitUntilReading(2);
  ASSERT_EQ(Admin({"queue", dir_, "alice", "add", "ToDoDB", "from the office"}), 0);

  Element reply = held.Release();
  EXPECT_EQ(StatusCodesFor(reply, "Add"), std::vector<int>{200});
  auto store = Store();
  std::vector<std::string> texts;
  store.Find("ToDoDB")->ForEach([&](const cvserver::Record& r) { texts.push_back(r.data); });
  EXPECT_EQ(texts, (std::vector<std::string>{"from the office", "memo 1", "memo 2", "memo 3"}));
  auto queued = store.queue().All();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(store.Find("ToDoDB")->ByGuid(queued[0].guid)->data, "from the office");
}

// When the message cannot be stored, the reply says so (header Status 500,
// Final) instead of answering the records with 200, and nothing is kept.
TEST_F(MessageIntakeTest, AMessageThatCannotBeStoredIsNotAnsweredAsStored) {
  StartLoggingToOneFile();
  Handheld h(service_->baseUrl(), "alice", "secret");
  h.Send(AlertCmd(h.NextCmd(), 201, "DBNAME:MemoDB;", 0, 1000));
  OnStore("CREATE TRIGGER full BEFORE INSERT ON records BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  Element reply = h.Send(Alert222(h.NextCmd()) + SyncCmd(h.NextCmd(), "Add", "MemoDB.pdb", Memos(1, 5)));
  EXPECT_EQ(HeaderStatus(reply), 500);
  EXPECT_TRUE(HasFinal(reply));
  EXPECT_TRUE(StatusCodesFor(reply, "Add").empty());
  EXPECT_NE(AllLog().find("cannot store the server data"), std::string::npos) << AllLog();
  {
    auto store = Store();
    const cvserver::Database* db = store.Find("MemoDB");
    EXPECT_TRUE(!db || db->Count() == 0);
  }

  // Once the store takes writes again, a new HotSync stores everything.
  OnStore("DROP TRIGGER full");
  Handheld again(service_->baseUrl(), "alice", "secret");
  again.Send(AlertCmd(again.NextCmd(), 201, "DBNAME:MemoDB;", 0, 1000));
  reply = again.Send(Alert222(again.NextCmd()) +
                     SyncCmd(again.NextCmd(), "Add", "MemoDB.pdb", Memos(1, 5)));
  EXPECT_EQ(StatusCodesFor(reply, "Add"), std::vector<int>{200});
  EXPECT_EQ(Store().Find("MemoDB")->Count(), 5u);
}

}  // namespace
}  // namespace cvtest
