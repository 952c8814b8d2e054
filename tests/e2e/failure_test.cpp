// HotSyncs that cannot complete: a wrong password, the service down. The
// conduit reports the failure in the HotSync log and nothing is changed on
// either side.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/e2e/e2e_world.h"
#include "tests/e2e/memo_database.h"

namespace e2e {
namespace {

using ::testing::ElementsAre;

// The preferences record CVRegistration makes of "1,PORT,Corvane,Test,USER,
// PASSWORD,e2e,127.0.0.1": big-endian numbers, zero-padded texts.
std::string ExpectedPrefs(int port, const std::string& user, const std::string& password) {
  std::string record(398, '\0');
  record[3] = 1;
  record[4] = static_cast<char>(port >> 8);
  record[5] = static_cast<char>(port & 0xFF);
  record.replace(10, 7, "Corvane");
  record.replace(85, 4, "Test");
  record.replace(160, user.size(), user);
  record.replace(235, password.size(), password);
  record.replace(310, 3, "e2e");
  record.replace(320, 9, "127.0.0.1");
  return record;
}

class E2eFailure : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    InstallAliceWithMemos({"Buy milk"});
  }

  // Nothing of the handheld reached the service, the anchors stayed, and the
  // preferences record was written once only, by the registration conduit.
  void ExpectNothingExchanged(const std::string& targetsBefore) {
    EXPECT_EQ(Handheld("alice", "cvane-prefs").modNumber, 1u);
    EXPECT_THAT(HandheldTexts("alice", "MemoDB"), ElementsAre("Buy milk"));
    EXPECT_TRUE(Server("alice").databases.empty());
    EXPECT_EQ(TargetList("alice").substr(0, 10), targetsBefore.substr(0, 10));
    EXPECT_TRUE(Contains(TargetList("alice"), "\t0\t")) << TargetList("alice");
  }
};

TEST_F(E2eFailure, WrongPasswordIsNotAuthenticatedAndLeavesThePreferences) {
  StartService();
  DropRegistration("alice", service_.port(), "guess");
  const std::string targets = TargetList("alice");

  const CommandResult run = HotSync("alice");
  EXPECT_EQ(run.code, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "CVDesktop: Not authenticated (state 6")) << run.output;
  EXPECT_EQ(HandheldPrefs("alice"), ExpectedPrefs(service_.port(), "alice", "guess"));
  ExpectNothingExchanged(targets);
  EXPECT_FALSE(Contains(ServiceLog(), "user alice authenticated")) << ServiceLog();
}

TEST_F(E2eFailure, ServiceDownIsConnectionNotAvailable) {
  const int port = UnusedPort();
  DropRegistration("alice", port, "wonderland");
  const std::string targets = TargetList("alice");

  const CommandResult run = HotSync("alice");
  EXPECT_EQ(run.code, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "CVDesktop: Connection Not Available (state 7")) << run.output;
  EXPECT_EQ(HandheldPrefs("alice"), ExpectedPrefs(port, "alice", "wonderland"));
  ExpectNothingExchanged(targets);
}

// The service stops in the middle of its first reply and holds the
// connection open: the client gives up after its idle limit (two minutes of
// silence on the real clock) and reports the lost connection, so the HotSync
// fails, the anchors stay, and nothing of the cut reply is applied.
TEST_F(E2eFailure, StalledReplyEndsTheSessionAfterTheIdleLimit) {
  Queue("alice", "add MemoDB 'From Corvane'");
  StartService({"--stall-after", "100"});
  DropRegistration("alice", service_.port(), "wonderland");
  const std::string targets = TargetList("alice");

  const CommandResult run = HotSync("alice");
  EXPECT_EQ(run.code, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "CVDesktop: Connection Not Available (state 7")) << run.output;
  EXPECT_EQ(TargetList("alice").substr(0, 10), targets.substr(0, 10));
  EXPECT_TRUE(Contains(TargetList("alice"), "\t0\t")) << TargetList("alice");
  EXPECT_TRUE(Contains(ServiceLog(), "stalling a reply after 100 of")) << ServiceLog();

  // The service never saw the session through: no anchor, the change still queued.
  ServerData server = Server("alice");
  EXPECT_EQ(server.databases["MemoDB.pdb"].anchor, "none");
  EXPECT_EQ(server.queued.size(), 1u);
  EXPECT_THAT(HandheldTexts("alice", "MemoDB"), ElementsAre("Buy milk"));
}

}  // namespace
}  // namespace e2e
