// The HotSync log of whole HotSyncs against corvane-server: per database what
// changed on the handheld, the files installed, a failure in words the user
// can act on, and the same lines with their times in the user's HotSync.log.
#include <gtest/gtest.h>

#include <regex>

#include "loopback.h"
#include "tests/e2e/e2e_world.h"
#include "tests/e2e/memo_database.h"

namespace e2e {
namespace {

class E2eHotSyncLog : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    InstallFor({"alice"});
    AddAccount("alice", "wonderland");
    Import("alice", MemoDatabase("MemoDB", {"Old note", "Garden bench", "Keep me"}));
    Import("alice", MemoDatabase("Ideas", {"Paint the shed"}));
    SetTargets("alice", {"MemoDB", "Ideas"});
  }
  std::string UserLog() const { return ReadFile(desktop_ + "alice/HotSync.log"); }
};

TEST_F(E2eHotSyncLog, SaysPerDatabaseWhatChangedOnTheHandheld) {
  StartService();
  DropRegistration("alice", service_.port(), "wonderland");
  Queue("alice", "add MemoDB 'From Corvane'");
  WriteFile(root_ + "/CorvaneNews.pdb", DocFile("Corvane News", "Today: the service is up."));
  ASSERT_EQ(Service("catalog add '" + serviceData_ + "' " + root_ + "/CorvaneNews.pdb").code, 0);
  CommandResult run = HotSync("alice");
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "CVDesktop: MemoDB: 1 added, 0 replaced, 0 deleted on the handheld\n"))
      << run.output;
  EXPECT_TRUE(Contains(run.output, "CVDesktop: Corvane News: installed\n")) << run.output;
  EXPECT_FALSE(Contains(run.output, "Ideas:")) << "nothing changed there\n" << run.output;

  // A two-way sync: a replace and a delete in MemoDB, a move into Ideas.
  Queue("alice", "replace MemoDB " + std::to_string(ServerNumber("alice", "MemoDB.pdb", "Keep me")) + " 'Kept'");
  Queue("alice", "delete MemoDB " + std::to_string(ServerNumber("alice", "MemoDB.pdb", "Old note")));
  Queue("alice", "move MemoDB " + std::to_string(ServerNumber("alice", "MemoDB.pdb", "Garden bench")) + " Ideas");
  run = HotSync("alice");
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "CVDesktop: Ideas: 1 added, 0 replaced, 0 deleted on the handheld\n"))
      << run.output;
  EXPECT_TRUE(Contains(run.output, "CVDesktop: MemoDB: 0 added, 1 replaced, 2 deleted on the handheld\n"))
      << run.output;
  EXPECT_TRUE(std::regex_search(run.output, std::regex(R"(HotSync completed: .*, in \d+\.\d s\n)"))) << run.output;

  // Both HotSyncs in the user's log, every line with its time.
  const std::string log = UserLog();
  const std::regex started(R"((^|\n)\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  HotSync started for "alice"\n)");
  EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), started), std::sregex_iterator()), 2) << log;
  EXPECT_TRUE(Contains(log, "  CVDesktop: MemoDB: 0 added, 1 replaced, 2 deleted on the handheld\n")) << log;
  EXPECT_TRUE(std::regex_match(log, std::regex(R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  [^\n]*\n)+)"))) << log;
}

TEST_F(E2eHotSyncLog, FailureSaysWhatToDo) {
  DropRegistration("alice", UnusedPort(), "wonderland");
  const CommandResult run = HotSync("alice");
  EXPECT_EQ(run.code, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "CVDesktop: the service could not be reached; check that it is running"))
      << run.output;
  EXPECT_TRUE(Contains(run.output, "CVDesktop: no changes on the handheld")) << run.output;
  EXPECT_TRUE(Contains(UserLog(), "HotSync completed with errors")) << UserLog();
}

}  // namespace
}  // namespace e2e
