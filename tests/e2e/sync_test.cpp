// Whole HotSyncs against corvane-server: the first (slow) sync, two-way syncs
// that carry only what changed, server-side deletes and moves, application
// downloads and two users in turn. Every test looks at the handheld's
// databases and the service's data afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/e2e_world.h"
#include "tests/e2e/memo_database.h"

namespace e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

class E2eSync : public E2eTest {
 protected:
  // alice with her handheld's MemoDB, an account and the service running.
  void SetUpAlice(const std::vector<std::string>& memos) {
    InstallAliceWithMemos(memos);
    StartService();
    DropRegistration("alice", service_.port(), "wonderland");
  }

  void ExpectSynchronized(const CommandResult& run, size_t targets) {
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "CVDesktop: Synchronization Complete (state 4, " + std::to_string(targets) +
                                         " targets)"))
        << run.output;
  }
};

TEST_F(E2eSync, FirstSyncIsSlowAndExchangesEveryRecord) {
  SetUpAlice({"Buy milk", "Call the dentist"});
  Queue("alice", "add MemoDB 'From Corvane: welcome'");

  const CommandResult run = HotSync("alice");
  ExpectSynchronized(run, 1);
  EXPECT_TRUE(Contains(ServiceLog(), "(Last 0, stored none): slow sync")) << ServiceLog();

  // The handheld has its own records and the service's.
  EXPECT_THAT(HandheldTexts("alice", "MemoDB"), ElementsAre("Buy milk", "Call the dentist", "From Corvane: welcome"));
  // The service has every record, each mapped to its handheld record number.
  const palm::PalmDatabase handheld = Handheld("alice", "MemoDB");
  ServerData server = Server("alice");
  ASSERT_EQ(server.databases.count("MemoDB.pdb"), 1u);
  const ServerDatabase& memos = server.databases["MemoDB.pdb"];
  ASSERT_EQ(memos.records.size(), 3u);
  for (const ServerRecord& record : memos.records) {
    ASSERT_TRUE(record.handheld.has_value()) << record.text;
    EXPECT_EQ(*record.handheld, RecordWithText(handheld, record.text)) << record.text;
  }
  EXPECT_TRUE(server.queued.empty());
  // Both sides keep an anchor of this sync.
  unsigned mode = 0;
  long long last = 0, next = 0;
  ASSERT_EQ(std::sscanf(TargetList("alice").c_str(), "MemoDB\t\t%u\t%lld\t%lld", &mode, &last, &next), 3);
  EXPECT_NE(last, 0);
  EXPECT_EQ(last, next);
  EXPECT_EQ(mode, 200u);  // the completed slow sync is followed by two-way ones
  EXPECT_NE(memos.anchor, "none");
  // The registration file became the preferences record and was taken away;
  // the plug-in wrote the record back after the sync.
  EXPECT_EQ(HandheldPrefs("alice").substr(160, 5), "alice");
  EXPECT_EQ(Handheld("alice", "cvane-prefs").modNumber, 2u);
  EXPECT_FALSE(std::filesystem::exists(desktop_ + "alice/CVRegistration/registration.csv"));
}

TEST_F(E2eSync, LaterSyncsAreTwoWayAndCarryOnlyTheChanges) {
  SetUpAlice({"Buy milk", "Call the dentist"});
  ASSERT_EQ(HotSync("alice").code, 0);

  // Nothing changed anywhere: nothing travels.
  const palm::PalmDatabase before = Handheld("alice", "MemoDB");
  ExpectSynchronized(HotSync("alice"), 1);
  std::string log = ServiceLog();
  EXPECT_TRUE(Contains(log, "two-way sync")) << log;
  EXPECT_FALSE(Contains(log, "from the handheld:")) << log;
  EXPECT_FALSE(Contains(log, "pushing")) << log;
  EXPECT_EQ(Handheld("alice", "MemoDB").modified, before.modified);

  // One change on each side: the handheld edits a record, the service adds one.
  palm::PalmDatabase edited = before;
  palm::FindRecordById(edited, RecordWithText(edited, "Buy milk"))->data = std::string("Buy milk and eggs") + '\0';
  palm::MarkModified(edited);
  Import("alice", edited);
  Queue("alice", "add MemoDB 'Dentist moved to Friday'");

  ExpectSynchronized(HotSync("alice"), 1);
  log = ServiceLog();
  EXPECT_TRUE(Contains(log, "two-way sync")) << log;
  EXPECT_TRUE(Contains(log, "Replace from the handheld: 2 records")) << log;
  EXPECT_TRUE(Contains(log, "pushing add #1")) << log;
  EXPECT_FALSE(Contains(log, "pushing replace")) << log;

  // Record numbers stay; both sides hold both changes.
  const palm::PalmDatabase after = Handheld("alice", "MemoDB");
  EXPECT_THAT(RecordTexts(after), ElementsAre("Buy milk and eggs", "Call the dentist", "Dentist moved to Friday"));
  EXPECT_EQ(after.records[0].uniqueId, before.records[0].uniqueId);
  EXPECT_EQ(after.records[1].uniqueId, before.records[1].uniqueId);
  EXPECT_THAT(ServerTexts("alice", "MemoDB.pdb"),
              UnorderedElementsAre("Buy milk and eggs", "Call the dentist", "Dentist moved to Friday"));
  EXPECT_TRUE(Server("alice").queued.empty());
}

TEST_F(E2eSync, ServerSideDeleteAndMoveReachTheHandheld) {
  InstallFor({"alice"});
  AddAccount("alice", "wonderland");
  Import("alice", MemoDatabase("MemoDB", {"Old note", "Garden bench", "Keep me"}));
  Import("alice", MemoDatabase("Ideas", {"Paint the shed"}));
  SetTargets("alice", {"MemoDB", "Ideas"});
  StartService();
  DropRegistration("alice", service_.port(), "wonderland");
  ExpectSynchronized(HotSync("alice"), 2);

  Queue("alice", "delete MemoDB " + std::to_string(ServerNumber("alice", "MemoDB.pdb", "Old note")));
  Queue("alice", "move MemoDB " + std::to_string(ServerNumber("alice", "MemoDB.pdb", "Garden bench")) + " Ideas");
  ExpectSynchronized(HotSync("alice"), 2);

  EXPECT_THAT(HandheldTexts("alice", "MemoDB"), ElementsAre("Keep me"));
  EXPECT_THAT(HandheldTexts("alice", "Ideas"), UnorderedElementsAre("Paint the shed", "Garden bench"));
  ServerData server = Server("alice");
  ASSERT_EQ(server.databases["MemoDB.pdb"].records.size(), 1u);
  EXPECT_EQ(server.databases["MemoDB.pdb"].records[0].text, "Keep me");
  // The moved record is known to the service under its new handheld number.
  const palm::PalmDatabase ideas = Handheld("alice", "Ideas");
  bool moved = false;
  for (const auto& [name, db] : server.databases) {
    for (const ServerRecord& record : db.records) {
      if (record.text != "Garden bench") continue;
      moved = true;
      EXPECT_EQ(name.substr(0, 5), "Ideas");
      ASSERT_TRUE(record.handheld.has_value());
      EXPECT_EQ(*record.handheld, RecordWithText(ideas, "Garden bench"));
    }
  }
  EXPECT_TRUE(moved);
  EXPECT_TRUE(server.queued.empty());
}

TEST_F(E2eSync, CatalogueApplicationsAreDownloadedAndInstalledOnce) {
  SetUpAlice({"Buy milk"});
  WriteFile(root_ + "/CorvaneNews.pdb", DocFile("Corvane News", "Today: the service is up."));
  WriteFile(root_ + "/CorvaneTips.pdb", DocFile("Corvane Tips", std::string(20000, 't')));
  ASSERT_EQ(Service("catalog add '" + serviceData_ + "' " + root_ + "/CorvaneNews.pdb").code, 0);
  ASSERT_EQ(Service("catalog add '" + serviceData_ + "' " + root_ + "/CorvaneTips.pdb --chunked").code, 0);

  ExpectSynchronized(HotSync("alice"), 1);
  // Plain and chunked downloads both arrive whole on the handheld.
  const palm::PalmDatabase news = Handheld("alice", "Corvane News");
  ASSERT_EQ(news.records.size(), 2u);
  EXPECT_EQ(news.records[1].data, "Today: the service is up.");
  const palm::PalmDatabase tips = Handheld("alice", "Corvane Tips");
  ASSERT_EQ(tips.records.size(), 2u);
  EXPECT_EQ(tips.records[1].data, std::string(20000, 't'));
  EXPECT_THAT(Server("alice").installed, UnorderedElementsAre("CorvaneNews.pdb", "CorvaneTips.pdb"));

  // An installed application is not offered again.
  ExpectSynchronized(HotSync("alice"), 1);
  EXPECT_FALSE(Contains(ServiceLog(), "offering")) << ServiceLog();
}

TEST_F(E2eSync, TwoUsersInTurnKeepTheirOwnData) {
  InstallFor({"alice", "bob"});
  AddAccount("alice", "wonderland");
  AddAccount("bob", "builder");
  Import("alice", MemoDatabase("MemoDB", {"Alice's note"}));
  Import("bob", MemoDatabase("MemoDB", {"Order bricks", "Check scaffolding"}));
  Queue("alice", "add MemoDB 'For Alice'");
  Queue("bob", "add MemoDB 'For Bob'");
  StartService();
  for (const char* user : {"alice", "bob"}) SetTargets(user, {"MemoDB"});
  DropRegistration("alice", service_.port(), "wonderland");
  DropRegistration("bob", service_.port(), "builder");

  ExpectSynchronized(HotSync("alice"), 1);
  EXPECT_TRUE(Contains(ServiceLog(), "user alice authenticated"));
  ExpectSynchronized(HotSync("bob"), 1);
  EXPECT_TRUE(Contains(ServiceLog(), "user bob authenticated"));

  EXPECT_THAT(HandheldTexts("alice", "MemoDB"), ElementsAre("Alice's note", "For Alice"));
  EXPECT_THAT(HandheldTexts("bob", "MemoDB"), ElementsAre("Order bricks", "Check scaffolding", "For Bob"));
  EXPECT_THAT(ServerTexts("alice", "MemoDB.pdb"), UnorderedElementsAre("Alice's note", "For Alice"));
  EXPECT_THAT(ServerTexts("bob", "MemoDB.pdb"), UnorderedElementsAre("Order bricks", "Check scaffolding", "For Bob"));
  EXPECT_EQ(HandheldPrefs("bob").substr(160, 3), "bob");
}

}  // namespace
}  // namespace e2e
