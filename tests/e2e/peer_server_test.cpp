// Whole HotSyncs through HTTP servers that no one here wrote, each in front
// of the service: Node.js's http (chunked replies, one chunk per write; it
// refuses invalid request header lines), Python's http.server (HTTP/1.0,
// an interim 100 Continue, lower-case names, bodies that end at the close)
// and nginx as a reverse proxy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/e2e/e2e_world.h"
#include "tests/e2e/memo_database.h"
#include "tests/e2e/peer_process.h"

namespace e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

class E2ePeerServer : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    InstallAliceWithMemos({"Buy milk"});
    Queue("alice", "add MemoDB 'From Corvane'");
    StartService();
  }

  // A two-way sync through the peer: the handheld's memo reaches the service
  // and the service's change reaches the handheld.
  void ExpectSyncThrough(int port) {
    DropRegistration("alice", port, "wonderland");
    const CommandResult run = HotSync("alice");
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "CVDesktop: Synchronization Complete (state 4")) << run.output;
    EXPECT_THAT(HandheldTexts("alice", "MemoDB"), ElementsAre("Buy milk", "From Corvane"));
    EXPECT_THAT(ServerTexts("alice", "MemoDB.pdb"), UnorderedElementsAre("Buy milk", "From Corvane"));
  }

  PeerProcess peer_;
};

TEST_F(E2ePeerServer, HotSyncThroughNodeHttpWritingAChunkAtATime) {
  std::string error;
  ASSERT_TRUE(peer_.Start({"node", PeerFile("chunking_proxy.js"), std::to_string(service_.port())}, error)) << error;
  ExpectSyncThrough(peer_.port());
}

TEST_F(E2ePeerServer, HotSyncThroughPythonHttpServerWithBodiesEndingAtTheClose) {
  std::string error;
  ASSERT_TRUE(peer_.Start({"python3", PeerFile("close_delimited_proxy.py"), std::to_string(service_.port())}, error))
      << error;
  ExpectSyncThrough(peer_.port());
}

TEST_F(E2ePeerServer, HotSyncThroughNginxAsReverseProxy) {
  std::string error;
  ASSERT_TRUE(StartNginx(peer_, "nginx.conf.in", root_ + "/nginx", {{"@SERVICE_PORT@", std::to_string(service_.port())}},
                         error))
      << error;
  ExpectSyncThrough(peer_.port());
}

}  // namespace
}  // namespace e2e
