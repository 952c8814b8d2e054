// HotSyncs whose reply the service cuts off part way, against the real
// programs: the healthy HotSyncs that follow leave every record once on the
// handheld and once on the service, whatever the handheld had already taken.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tests/e2e/e2e_world.h"
#include "tests/e2e/memo_database.h"

namespace e2e {
namespace {

class E2eServiceFaults : public E2eTest {
 protected:
  // One case in a fresh world: the service cuts its second reply (the one
  // carrying its Adds) after `cutAt` bytes; then two healthy HotSyncs.
  void RunCase(size_t cutAt) {
    SCOPED_TRACE("reply 2 cut after " + std::to_string(cutAt) + " bytes");
    InstallAliceWithMemos({"Buy milk", "Call the dentist"});
    std::vector<std::string> expected = {"Buy milk", "Call the dentist"};
    for (const char* memo : {"From Corvane: one", "From Corvane: two", "From Corvane: three"}) {
      Queue("alice", std::string("add MemoDB '") + memo + "'");
      expected.push_back(memo);
    }
    std::sort(expected.begin(), expected.end());
    StartService({"--cut-reply", "2:" + std::to_string(cutAt)});
    DropRegistration("alice", service_.port(), "wonderland");
    HotSync("alice");  // fails, unless the cut lies past the reply's end

    service_.Stop();
    StartService();
    DropRegistration("alice", service_.port(), "wonderland");
    for (int healthy = 0; healthy < 2; ++healthy) {
      const CommandResult run = HotSync("alice");
      ASSERT_EQ(run.code, 0) << run.output;
    }
    std::vector<std::string> handheld = HandheldTexts("alice", "MemoDB");
    std::vector<std::string> server = ServerTexts("alice", "MemoDB.pdb");
    std::sort(handheld.begin(), handheld.end());
    std::sort(server.begin(), server.end());
    EXPECT_EQ(handheld, expected);
    EXPECT_EQ(server, expected);
    EXPECT_TRUE(Server("alice").queued.empty());
  }
};

// The cut offsets: a short sample (one in the header, one among the Adds),
// or with CORVANE_CUT_SWEEP set (bench/service/cut_sweep) every 100 bytes of
// the reply.
std::vector<size_t> CutOffsets() {
  std::vector<size_t> offsets;
  if (!std::getenv("CORVANE_CUT_SWEEP")) return {250, 900};
  for (size_t cutAt = 100; cutAt <= 1600; cutAt += 100) offsets.push_back(cutAt);
  return offsets;
}

TEST_F(E2eServiceFaults, CutRepliesThenHealthyHotSyncsLeaveEveryRecordOnce) {
  for (size_t cutAt : CutOffsets()) {
    RunCase(cutAt);
    if (HasFailure()) return;
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace e2e
