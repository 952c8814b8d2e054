// Sessions belong to their account, end when their conversation ends, and
// password guessing is slowed down.
#include "server_peer.h"

#include "login_throttle.h"
#include "session_table.h"
#include "text_files.h"

#include <regex>
#include <set>
#include <thread>

namespace cvtest {
namespace {

using cvserver::Element;

class SessionSecurityTest : public ServerTest {
 protected:
  // One whole slow sync of `user` storing `records` in MemoDB.
  void SyncRecords(const std::string& user, const std::string& password,
                   const std::vector<ClientRecord>& records) {
    // Opens a fresh conversation for the given account; the test fixture's own user is not
    // assumed, so other accounts can use this helper too.
    Handheld h(service_->baseUrl(), user, password);
    Element first = h.Send(AlertCmd(h.NextCmd(), 201, "DBNAME:MemoDB;", 0, 1000));
    // An ASSERT failing inside this void helper ends only the helper, not the calling test. The
    // HTTP status is printed so a refused login can be told apart from a protocol answer other
    // than 212.
    ASSERT_EQ(HeaderStatus(first), 212) << h.lastHttpStatus();
    // Answer numbers the records the server adds from 9000 upward, away from the small client
    // record ids such as 1 and 2.
    long recid = 9000;
    // One message both asks for more with Alert 222 and carries the records as Adds into
    // MemoDB.pdb. RunToFinal then answers each server message until one carries Final.
    Element reply = h.Send(Alert222(h.NextCmd()) + SyncCmd(h.NextCmd(), "Add", "MemoDB.pdb", records));
    ASSERT_EQ(h.lastHttpStatus(), 200);
    RunToFinal(reply, h, recid);
    // lastHttpStatus reflects the last message RunToFinal exchanged, so a refusal late in the
    // conversation fails here.
    ASSERT_TRUE(h.lastHttpStatus() == 200);
  }
  // Flattens every record of every database of `user` into "dbname:data" lines, in the order
  // databases() and Records() yield them. For example, one memo "x" in MemoDB.pdb gives
  // "MemoDB.pdb:x\n". Comparing these strings compares both content and order.
  std::string StoredText(const std::string& user) {
    std::string out;
    cvserver::UserStore store = Store(user);
    for (const auto& [key, db] : store.databases())
      for (const auto& r : db.Records()) out += db.name + ":" + r.data + "\n";
    return out;
  }
};

TEST_F(SessionSecurityTest, AnotherAccountCannotContinueASession) {
  // The second account is added to the data folder before the service is started.
  ASSERT_EQ(Admin({"user", "add", dir_, "bob", "hunter2"}), 0);
  StartService();
  SyncRecords("alice", "secret", {{1, "alice's memo"}});
  // Baseline that must survive both refused posts unchanged.
  std::string before = StoredText("alice");
  ASSERT_NE(before.find("alice's memo"), std::string::npos);

  Handheld alice(service_->baseUrl(), "alice", "secret");
  alice.Send(AlertCmd(alice.NextCmd(), 201, "DBNAME:MemoDB;", 0, 2000));
  // Send followed the RespURI, so path() now names this session. Its id is the last segment and
  // must be 32 lowercase hex digits.
  std::string session = alice.path();
  std::string id = session.substr(session.rfind('/') + 1);
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;

  // Bob, with his own valid credentials or another device, posts into it.
  Handheld bob(service_->baseUrl(), "bob", "hunter2");
  // Fixed command ids 9 and 10 are used because the same commands go into two different envelopes.
  std::string overwrite = Alert222(9) + SyncCmd(10, "Add", "MemoDB.pdb", {{7, "written by bob"}});
  std::string otherDevice = alice.Compose(overwrite);
  // 25 is the length of "<Source><LocURI></LocURI>", so this message differs from a valid one of
  // Alice's only in the device name. If find returns npos, replace throws std::out_of_range.
  otherDevice.replace(otherDevice.find("<Source><LocURI></LocURI>"), 25,
                      "<Source><LocURI>bobs-palm</LocURI>");
  httplib::Client http(service_->baseUrl());
  for (const std::string& body : {bob.Compose(overwrite), otherDevice}) {
    // A plain client posts straight to Alice's session path. Both bodies must get 404, the same
    // answer as an unknown session.
    auto res = http.Post(session.c_str(), body, "application/vnd.syncml+xml");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
  }
  EXPECT_EQ(StoredText("alice"), before);
  auto log = cvserver::ReadWholeFile(dir_ + "/log/server.log");
  ASSERT_TRUE(log);
  // Each refusal is logged with its own reason, so the two cases can be told apart.
  EXPECT_NE(log->find("refused: credentials of \"bob\", not of its account"), std::string::npos);
  EXPECT_NE(log->find("refused: another device"), std::string::npos);

  // Alice's own conversation carries on untouched.
  alice.Send(Alert222(alice.NextCmd()));
  EXPECT_EQ(alice.lastHttpStatus(), 200);
}

TEST_F(SessionSecurityTest, SessionIdsAreLongAndUnrepeated) {
  std::set<std::string> ids;
  // The set drops duplicates, so a size of 1000 after 1000 draws means no id repeated.
  for (int i = 0; i < 1000; ++i) ids.insert(cvserver::RandomSessionId());
  EXPECT_EQ(ids.size(), 1000u);
  for (const auto& id : ids) ASSERT_EQ(id.size(), 32u);
}

TEST_F(SessionSecurityTest, FinishedSessionsLeaveTheTableAndNobodyIsLockedOut) {
  StartService();
  // Each of the 70 syncs must succeed, since SyncRecords asserts on every step. Afterwards no
  // session may remain open.
  for (int i = 0; i < 70; ++i) SyncRecords("alice", "secret", {{1, "memo " + std::to_string(i)}});
  EXPECT_EQ(service_->openSessions(), 0u);

  // An account that opens more than its share loses its oldest session,
  // not the new one.
  std::vector<std::unique_ptr<Handheld>> open;
  // Six conversations are each left open after their first message.
  for (int i = 0; i < 6; ++i) {
    open.push_back(std::make_unique<Handheld>(service_->baseUrl(), "alice", "secret"));
    Element first = open.back()->Send(AlertCmd(open.back()->NextCmd(), 200, "DBNAME:MemoDB;", 0, 1));
    EXPECT_EQ(HeaderStatus(first), 212);
  }
  open.front()->Send(Alert222(open.front()->NextCmd()));
  // Opening the newest dropped the oldest, which now gets 404, while the newest still gets 200.
  EXPECT_EQ(open.front()->lastHttpStatus(), 404);
  open.back()->Send(Alert222(open.back()->NextCmd()));
  EXPECT_EQ(open.back()->lastHttpStatus(), 200);
}

TEST_F(SessionSecurityTest, ConcurrentUsersEachKeepOnlyTheirOwnData) {
  constexpr int kUsers = 20, kRounds = 5;
  for (int u = 0; u < kUsers; ++u)
    ASSERT_EQ(Admin({"user", "add", dir_, "user" + std::to_string(u), "pw" + std::to_string(u)}), 0);
  StartService();
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::thread> syncs;
    for (int u = 0; u < kUsers; ++u)
      syncs.emplace_back([&, u, round] {
        std::string user = "user" + std::to_string(u);
        SyncRecords(user, "pw" + std::to_string(u),
                    {{1, user + " round " + std::to_string(round)}, {2, user + " second"}});
      });
    // Joining before the next round keeps the rounds in sequence, while the users within a round
    // run concurrently.
    for (auto& t : syncs) t.join();
  }
  for (int u = 0; u < kUsers; ++u) {
    std::string user = "user" + std::to_string(u);
    // Record 1 must hold only the last round's text, so each round's Add of record 1 replaced it.
    // For kRounds 5 and user3 this is "MemoDB.pdb:user3 round 4\nMemoDB.pdb:user3 second\n".
    EXPECT_EQ(StoredText(user), "MemoDB.pdb:" + user + " round " + std::to_string(kRounds - 1) +
                                    "\nMemoDB.pdb:" + user + " second\n");
  }
  EXPECT_EQ(service_->openSessions(), 0u);
}

TEST_F(SessionSecurityTest, WrongPasswordBurstsAreThrottledPerAccount) {
  ASSERT_EQ(Admin({"user", "add", dir_, "bob", "hunter2"}), 0);
  cvserver::ServiceConfig config;
  // Read as in the LoginThrottle test below: 3 failures are free, then the wait starts at one
  // minute, capped at one minute. Four guesses therefore give waits of 0, 0, 0 and 60000 ms.
  config.accountThrottle = {3, std::chrono::minutes(1), std::chrono::minutes(1)};
  StartService(config);
  for (int i = 0; i < 4; ++i) {
    Handheld guess(service_->baseUrl(), "alice", "guess" + std::to_string(i));
    EXPECT_EQ(HeaderStatus(guess.Send(AlertCmd(1, 200, "DBNAME:MemoDB;", 0, 1))), 401);
  }
  // Within the window even the right password is not checked...
  Handheld right(service_->baseUrl(), "alice", "secret");
  // Within the wait, the account is refused before its password is checked, so even the right one
  // gets 401.
  EXPECT_EQ(HeaderStatus(right.Send(AlertCmd(1, 200, "DBNAME:MemoDB;", 0, 1))), 401);
  // ...while other accounts from the same address are not held up.
  Handheld other(service_->baseUrl(), "bob", "hunter2");
  EXPECT_EQ(HeaderStatus(other.Send(AlertCmd(1, 200, "DBNAME:MemoDB;", 0, 1))), 212);
  auto log = cvserver::ReadWholeFile(dir_ + "/log/server.log");
  ASSERT_TRUE(log);
  EXPECT_NE(log->find("further logins wait 60000 ms"), std::string::npos) << *log;
  EXPECT_NE(log->find("login of \"alice\" from 127.0.0.1 refused unchecked: too many failed logins"),
            std::string::npos);
}

TEST(LoginThrottle, WaitsDoubleUpToTheCapAndClearOnSuccess) {
  using ms = std::chrono::milliseconds;
  // Two free failures, a first wait of 1000 ms and a cap of 4000 ms. The third failure waits 1000
  // ms, then the wait doubles to 2000 and 4000, and stays at 4000.
  cvserver::LoginThrottle throttle({2, ms(1000), ms(4000)});
  std::vector<ms> waits;
  for (int i = 0; i < 6; ++i) waits.push_back(throttle.Failed("alice"));
  EXPECT_EQ(waits, (std::vector<ms>{ms(0), ms(0), ms(1000), ms(2000), ms(4000), ms(4000)}));
  EXPECT_GT(throttle.Wait("alice").count(), 0);
  EXPECT_EQ(throttle.Wait("bob").count(), 0);
  // A success clears the account's count and wait.
  throttle.Succeeded("alice");
  EXPECT_EQ(throttle.Wait("alice").count(), 0);

  // With no free failures, the very first failure already opens a 20 ms wait.
  cvserver::LoginThrottle brief({0, ms(20), ms(20)});
  brief.Failed("carol");
  EXPECT_GT(brief.Wait("carol").count(), 0);
  std::this_thread::sleep_for(ms(30));  // the window has passed, however slow the machine
  EXPECT_EQ(brief.Wait("carol").count(), 0);
}

}  // namespace
}  // namespace cvtest
