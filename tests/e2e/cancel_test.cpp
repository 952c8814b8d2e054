// Cancel pressed by the operator while the session waits on the network: on
// a connect that is never answered, on a TLS handshake that is never
// answered, on a reply trickled a byte at a time, and on a reply that stalls. Each HotSync ends as aborted soon after the press,
// far sooner than any of the network's limits, and changes nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <memory>

#include "raw_server.h"
#include "silent_listener.h"
#include "tests/e2e/e2e_world.h"
#include "tests/e2e/memo_database.h"

namespace e2e {
namespace {

using ::testing::ElementsAre;

constexpr int kPressAfterMs = 1500;
// The session must end within 2 s of the press; the rest is room for the
// start of `palm hotsync` on a loaded machine. Without Cancel each of these
// sessions would run for 30 s (connect) or 120 s (idle or time budget) or more.
constexpr int kGenerousMs = kPressAfterMs + 2000 + 6000;

class E2eCancel : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    InstallFor({"alice"});
    Import("alice", MemoDatabase("MemoDB", {"Buy milk"}));
    SetTargets("alice", {"MemoDB"});
  }
  void TearDown() override {
    unsetenv("CORVANE_OPERATOR");
    E2eTest::TearDown();
  }

  // A HotSync against the port with Cancel pressed part-way: aborted, in time,
  // with the handheld and the anchors as they were.
  void ExpectCancelledInTime(int port, const std::string& address = "127.0.0.1") {
    DropRegistration("alice", port, "wonderland", address);
    const std::string targets = TargetList("alice");
    setenv("CORVANE_OPERATOR", ("wait 101; sleep " + std::to_string(kPressAfterMs) + "; press 2").c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    const CommandResult run = HotSync("alice");
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.code, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, "CVDesktop: Aborting Synchronization... (state 5")) << run.output;
    EXPECT_LT(elapsedMs, kGenerousMs) << run.output;
    EXPECT_THAT(HandheldTexts("alice", "MemoDB"), ElementsAre("Buy milk"));
    EXPECT_EQ(Handheld("alice", "cvane-prefs").modNumber, 1u);
    // The Last anchor stays 0: the session never counted as done.
    EXPECT_EQ(TargetList("alice").substr(0, 10), targets.substr(0, 10));
    EXPECT_TRUE(Contains(TargetList("alice"), "\t0\t")) << TargetList("alice");
  }
};

TEST_F(E2eCancel, DuringAConnectThatIsNeverAnswered) {
  SilentListener silent;
  ExpectCancelledInTime(silent.port());
}

TEST_F(E2eCancel, DuringAReplyTrickledAByteAtATime) {
  RawReply reply{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n<SyncML>"};
  reply.trickleMs = 500;
  RawServer server({reply});
  ExpectCancelledInTime(server.Port());
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(E2eCancel, DuringAReplyThatStalls) {
  RawReply reply{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n<SyncML>", /*stall=*/true};
  RawServer server({reply});
  ExpectCancelledInTime(server.Port());
  EXPECT_EQ(server.Requests().size(), 1u);
}

// The server accepts the connection and never answers the TLS handshake.
TEST_F(E2eCancel, DuringATlsHandshakeThatIsNeverAnswered) {
  RawServer server({{"", /*stall=*/true, /*readRequest=*/false}});
  ExpectCancelledInTime(server.Port(), "https://127.0.0.1");
}

}  // namespace
}  // namespace e2e
