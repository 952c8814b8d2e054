// HotSyncs broken on purpose between the handheld and the service (see
// fault_proxy.h), each followed by healthy ones: the broken HotSync reports
// a failure, leaves the preferences record and Corvane.dat byte for byte as
// they were, and the next HotSyncs send the same changes again, so both
// sides end with every record exactly once.
//
// CORVANE_FAULT_SWEEP=full widens the generated sweep of fault points to the
// reply cut at many offsets of every message (scripts/fault-sweep); the
// suite runs a sample of it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "tests/e2e/e2e_world.h"
#include "tests/e2e/fault_proxy.h"
#include "tests/e2e/memo_database.h"

namespace e2e {
namespace {

using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

struct FaultCase {
  std::string name;
  FaultPlan plan;
  std::string stateText;  // the HotSync log's verdict
};

std::ostream& operator<<(std::ostream& out, const FaultCase& c) { return out << c.name; }

class E2eFault : public E2eTest {
 protected:
  // alice's MemoDB and Ideas, synchronized once through the proxy, then
  // changed on both sides.
  void SetUpChangedWorld() {
    InstallFor({"alice"});
    AddAccount("alice", "wonderland");
    Import("alice", MemoDatabase("MemoDB", {"Buy milk", "Call the dentist"}));
    Import("alice", MemoDatabase("Ideas", {"Paint the shed"}));
    SetTargets("alice", {"MemoDB", "Ideas"});
    StartService();
    proxy_ = std::make_unique<FaultProxy>(service_.port());
    ASSERT_NE(proxy_->port(), 0);
    DropRegistration("alice", proxy_->port(), "wonderland");
    ExpectHealthy(HotSync("alice"));

    palm::PalmDatabase memos = Handheld("alice", "MemoDB");
    palm::FindRecordById(memos, RecordWithText(memos, "Buy milk"))->data = std::string("Buy milk and eggs") + '\0';
    palm::MarkModified(memos);
    Import("alice", memos);
    Queue("alice", "add MemoDB 'From Corvane'");
    Queue("alice", "replace Ideas " + std::to_string(ServerNumber("alice", "Ideas.pdb", "Paint the shed")) +
                       " 'Paint the shed green'");
  }

  void ExpectHealthy(const CommandResult& run) {
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "CVDesktop: Synchronization Complete (state 4")) << run.output;
  }

  // Both sides hold exactly the expected records, each once.
  void ExpectBothSidesEqual() {
    const std::vector<std::string> memos = {"Buy milk and eggs", "Call the dentist", "From Corvane"};
    const std::vector<std::string> ideas = {"Paint the shed green"};
    EXPECT_THAT(HandheldTexts("alice", "MemoDB"), UnorderedElementsAreArray(memos));
    EXPECT_THAT(ServerTexts("alice", "MemoDB.pdb"), UnorderedElementsAreArray(memos));
    EXPECT_THAT(HandheldTexts("alice", "Ideas"), UnorderedElementsAreArray(ideas));
    EXPECT_THAT(ServerTexts("alice", "Ideas.pdb"), UnorderedElementsAreArray(ideas));
  }

  // The broken HotSync and two healthy ones after it.
  void RunCase(const FaultCase& c) {
    const std::string prefs = HandheldPrefs("alice");
    const std::string targets = TargetList("alice");
    proxy_->Arm(c.plan);
    const CommandResult broken = HotSync("alice");
    EXPECT_EQ(broken.code, 1) << broken.output;
    EXPECT_TRUE(Contains(broken.output, "CVDesktop: " + c.stateText)) << broken.output;
    EXPECT_EQ(HandheldPrefs("alice"), prefs);
    EXPECT_EQ(TargetList("alice"), targets);

    proxy_->Heal();
    ExpectHealthy(HotSync("alice"));
    ExpectHealthy(HotSync("alice"));
    ExpectBothSidesEqual();
  }

  std::unique_ptr<FaultProxy> proxy_;
};

class E2eFaultTable : public E2eFault, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(E2eFaultTable, FailedHotSyncChangesNothingAndTheNextOnesCatchUp) {
  SetUpChangedWorld();
  RunCase(GetParam());
}

const char kNoConnection[] = "Connection Not Available (state 7";
const char kUnknown[] = "Unknown Error (state 8";

FaultCase Case(const std::string& name, Fault fault, int exchange, const char* text, size_t cutAt = 0) {
  return {name, {fault, exchange, cutAt}, text};
}

std::vector<FaultCase> SampleCases() {
  return {
      Case("Reset1", Fault::Reset, 1, kNoConnection),
      Case("Refused2", Fault::Refuse, 2, kNoConnection),
      Case("Status500On2", Fault::Status500, 2, kNoConnection),
      Case("Html1", Fault::Html, 1, kUnknown),
      Case("Garbage2", Fault::Garbage, 2, kUnknown),
      Case("Empty1", Fault::Empty, 1, kNoConnection),
      // The client's Statuses and Maps answer a message that was not final.
      Case("Empty3", Fault::Empty, 3, kNoConnection),
      Case("NoFinal", Fault::OmitFinal, 1, kUnknown),
      Case("DeepNesting1", Fault::DeepNesting, 1, kUnknown),
      Case("Cut1At300", Fault::CutAt, 1, kNoConnection, 300),
  };
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Each database's changes travel once per session, even though the
// service's Alerts answer the client's; the database changed only on the
// service is not sent at all, so the service's Replace stands.
TEST_F(E2eFault, TwoDatabasesChangedOnBothSidesTravelOnceAndEndEqual) {
  SetUpChangedWorld();
  ExpectHealthy(HotSync("alice"));
  const std::string log = ServiceLog();
  EXPECT_EQ(Count(log, "from the handheld:"), 1u) << log;
  EXPECT_EQ(Count(log, "Replace from the handheld: 2 records"), 1u) << log;
  ExpectHealthy(HotSync("alice"));
  ExpectBothSidesEqual();
  // Every target moved both anchors to the session's time stamp.
  std::istringstream lines(TargetList("alice"));
  std::string line;
  while (std::getline(lines, line)) {
    unsigned mode = 0;
    long long last = 0, next = 0;
    char name[16] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "%15[^\t]\t\t%u\t%lld\t%lld", name, &mode, &last, &next), 4) << line;
    EXPECT_EQ(mode, 200u) << line;
    EXPECT_EQ(last, next) << line;
    EXPECT_GT(last, 0) << line;
  }
}

// Anchors the service writes as milliseconds, or leaves out, do not reach
// the target list: later edits on the handheld still travel.
TEST_F(E2eFault, WideOrMissingServiceAnchorsKeepTheClientsOwn) {
  SetUpChangedWorld();
  for (Fault fault : {Fault::WideAnchors, Fault::NoAnchors}) {
    proxy_->Arm({fault, 1, 0});
    ExpectHealthy(HotSync("alice"));
    unsigned mode = 0;
    long long last = 0, next = 0;
    ASSERT_EQ(std::sscanf(TargetList("alice").c_str(), "MemoDB\t\t%u\t%lld\t%lld", &mode, &last, &next), 3);
    EXPECT_EQ(last, next);
    EXPECT_LT(last, 2147483647LL);
  }
  proxy_->Heal();
  palm::PalmDatabase memos = Handheld("alice", "MemoDB");
  palm::FindRecordById(memos, RecordWithText(memos, "Call the dentist"))->data = std::string("Dentist on Friday") + '\0';
  palm::MarkModified(memos);
  Import("alice", memos);
  ExpectHealthy(HotSync("alice"));
  EXPECT_THAT(ServerTexts("alice", "MemoDB.pdb"),
              UnorderedElementsAre("Buy milk and eggs", "Dentist on Friday", "From Corvane"));
}

// The fault points of the sweep: the service's reply to each of the three
// messages of a HotSync cut at a share of its bytes, a connection reset
// after each, `kill -9` of palm hotsync while it waits for each reply, and a
// nearly full disk (Fault::None with cutAt as the largest file that fits).
std::vector<FaultPlan> SweepPlans() {
  const char* sweep = std::getenv("CORVANE_FAULT_SWEEP");
  if (sweep == nullptr || std::string(sweep) != "full") {
    return {{Fault::CutAt, 1, 0, 0.5}, {Fault::CutAt, 3, 0, 0.9}, {Fault::Reset, 3, 0, 0},
            {Fault::Hold, 2, 0, 0}, {Fault::None, 1, 400, 0}};
  }
  std::vector<FaultPlan> plans;
  for (int exchange = 1; exchange <= 3; ++exchange) {
    for (int percent = 2; percent < 100; percent += 4) plans.push_back({Fault::CutAt, exchange, 0, percent / 100.0});
    plans.push_back({Fault::Reset, exchange, 0, 0});
    plans.push_back({Fault::Hold, exchange, 0, 0});
  }
  for (size_t limit = 100; limit <= 4000; limit += 300) plans.push_back({Fault::None, 1, limit, 0});
  return plans;
}

std::string Describe(const FaultPlan& plan) {
  static const char* const kNames[] = {"",        "refuse",     "reset",    "close", "500",          "503",
                                       "html",    "garbage",    "empty",    "cut",   "no Final",     "deep nesting",
                                       "wide anchors", "no anchors", "kill -9"};
  if (plan.fault == Fault::None) return "files limited to " + std::to_string(plan.cutAt) + " bytes";
  return std::string(kNames[static_cast<int>(plan.fault)]) + " at message " + std::to_string(plan.exchange) +
         (plan.fault == Fault::CutAt ? " after " + std::to_string(static_cast<int>(plan.cutFraction * 100)) + "%"
                                     : "");
}

class E2eFaultSweep : public E2eFault {
 protected:
  // palm hotsync as a child of its own, so it can be killed; with a file
  // size limit, every write that would make a file larger fails as on a
  // nearly full disk.
  pid_t StartHotSync(rlim_t fileSizeLimit = RLIM_INFINITY) {
    const pid_t pid = fork();
    if (pid == 0) {
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
      signal(SIGXFSZ, SIG_IGN);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      const std::string palm = std::string(CORVANE_BIN) + "/palm";
      execl(palm.c_str(), palm.c_str(), "--desktop", desktop_.c_str(), "hotsync", "alice", nullptr);
      _exit(127);
    }
    return pid;
  }

  // Kills palm hotsync while the proxy holds the reply back.
  void KillWhileHeld() {
    const pid_t pid = StartHotSync();
    ASSERT_GT(pid, 0);
    // Bounded only against a hang: the HotSync reaches the held reply quickly.
    for (int waited = 0; waited < 6000 && !proxy_->Holding(); ++waited) usleep(10000);
    EXPECT_TRUE(proxy_->Holding());
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
  }

  // A HotSync whose files cannot grow past limit bytes: it ends on its own.
  int HotSyncOnAFullDisk(rlim_t limit) {
    const pid_t pid = StartHotSync(limit);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void ChangeBothSides(int round) {
    palm::PalmDatabase memos = Handheld("alice", "MemoDB");
    palm::PalmRecord record;
    record.data = "Handheld note " + std::to_string(round) + '\0';
    palm::AddRecord(memos, record);
    palm::MarkModified(memos);
    Import("alice", memos);
    Queue("alice", "add Ideas 'Service idea " + std::to_string(round) + "'");
  }
};

// Every fault point is followed by two healthy HotSyncs; both sides then
// hold what a HotSync that never failed would have left: every record once.
TEST_F(E2eFaultSweep, EveryFaultPointEndsEqualToAnUnbrokenHotSync) {
  SetUpChangedWorld();
  std::vector<std::string> memos = {"Buy milk and eggs", "Call the dentist", "From Corvane"};
  std::vector<std::string> ideas = {"Paint the shed green"};
  int round = 0;
  for (const FaultPlan& plan : SweepPlans()) {
    SCOPED_TRACE(Describe(plan));
    // The service holds a broken HotSync's conversation until it idles out;
    // a restart now and then keeps it under its limit of conversations.
    if (++round % 10 == 0) {
      service_.Stop();
      StartService();
      proxy_->Retarget(service_.port());
    }
    ChangeBothSides(round);
    memos.push_back("Handheld note " + std::to_string(round));
    ideas.push_back("Service idea " + std::to_string(round));
    const std::string targets = TargetList("alice");
    proxy_->Arm(plan);
    if (plan.fault == Fault::Hold) {
      KillWhileHeld();
    } else if (plan.fault == Fault::None) {
      // The disk fills up: cutAt is the largest file size that still fits.
      // The HotSync may still get through; if it does not, nothing changed.
      const int code = HotSyncOnAFullDisk(plan.cutAt);
      if (code != 0) {
        EXPECT_EQ(TargetList("alice"), targets);
      }
    } else {
      const CommandResult broken = HotSync("alice");
      EXPECT_EQ(broken.code, 1) << broken.output;
      EXPECT_EQ(TargetList("alice"), targets);
    }
    proxy_->Heal();
    ExpectHealthy(HotSync("alice"));
    ExpectHealthy(HotSync("alice"));
    EXPECT_THAT(HandheldTexts("alice", "MemoDB"), UnorderedElementsAreArray(memos));
    EXPECT_THAT(ServerTexts("alice", "MemoDB.pdb"), UnorderedElementsAreArray(memos));
    EXPECT_THAT(HandheldTexts("alice", "Ideas"), UnorderedElementsAreArray(ideas));
    EXPECT_THAT(ServerTexts("alice", "Ideas.pdb"), UnorderedElementsAreArray(ideas));
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Sample, E2eFaultTable, ::testing::ValuesIn(SampleCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
