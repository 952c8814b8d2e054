// A HotSync broken off at many points, by a kill -9 of the real service or by
// a lost reply, then healthy HotSyncs: every record ends up once on each side.
#include "server_peer.h"

#include "base64.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <thread>

namespace cvtest {
namespace {

using cvserver::Element;
using cvserver::NameIs;

constexpr int kServerMemos = 12;
constexpr int kOwnMemos = 3;

// corvane-server as a child process over a data folder, restartable.
class ServiceChild {
 public:
  explicit ServiceChild(std::string dir) : dir_(std::move(dir)) {}
  ~ServiceChild() { Kill(); }
  std::string Start() {
    std::string program = std::string(CORVANE_BIN) + "/corvane-server";
    int out[2];
    if (pipe(out) != 0) return {};
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execl(program.c_str(), program.c_str(), "--listen", "127.0.0.1:0", "--data", dir_.c_str(),
            "--max-message", "1200", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    return line.rfind("listening on ", 0) == 0 ? "http://" + line.substr(13) : std::string();
  }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t pid() const { return pid_; }

 private:
  std::string dir_;
  pid_t pid_ = -1;
};

// The handheld's side: its records, and the Maps of records it added that
// the service has not acknowledged yet (kept and sent next time).
struct Device {
  std::map<long, std::string> records;
  std::vector<std::pair<std::string, long>> unsentMaps;  // server source address, handheld number
  long nextRecid = 5000;
  long anchor = 0;

  std::string Maps(Handheld& h) const {
    std::string out;
    for (const auto& [source, recid] : unsentMaps)
      out += MapCmd(h.NextCmd(), "DBNAME:MemoDB.pdb", source, {{-1, recid}});
    return out;
  }
  std::string AllRecords(Handheld& h) const {
    std::vector<ClientRecord> all;
    for (const auto& [recid, data] : records) all.push_back({recid, data});
    return SyncCmd(h.NextCmd(), "Replace", "MemoDB.pdb", all);
  }
};

// One HotSync; `breakAt` (message number) says where it breaks: the reply of
// that message is lost. Returns whether it completed.
bool HotSync(Device& device, const std::string& url, int breakAt,
             const std::function<void()>& onBreak = nullptr) {
  Handheld h(url, "alice", "secret");
  long next = device.anchor + 1000;
  int message = 1;
  auto send = [&](const std::string& commands, Element& reply) {
    if (message == breakAt && onBreak) onBreak();
    reply = h.Send(commands);
    return h.lastHttpStatus() == 200 && message++ != breakAt;
  };
  Element reply;
  if (!send(AlertCmd(h.NextCmd(), 200, "DBNAME:MemoDB;", device.anchor, next), reply)) return false;
  std::string commands = Alert222(h.NextCmd()) + device.AllRecords(h) + device.Maps(h);
  std::vector<std::pair<std::string, long>> sentMaps = device.unsentMaps;
  while (true) {
    if (!send(commands, reply)) return false;
    // Maps that went out with an answered message have arrived.
    std::erase_if(device.unsentMaps, [&](const auto& m) {
      return std::find(sentMaps.begin(), sentMaps.end(), m) != sentMaps.end();
    });
    if (HasFinal(reply)) break;
    commands = Alert222(h.NextCmd());
    for (const Element* sync : FindAll(reply, "Sync"))
      for (const auto& c : sync->children) {
        if (!NameIs(c->name, "Add")) continue;
        long recid = device.nextRecid++;
        device.records[recid] = *cvserver::Base64Decode(c->Text("Item/Data"));
        device.unsentMaps.push_back({sync->Text("Target/LocURI") + ";" + c->Text("Item/Source/LocURI"), recid});
        commands += StatusCmd(h.NextCmd(), c->Text("CmdID"), "Add", 200);
      }
    commands += device.Maps(h);
    sentMaps = device.unsentMaps;
  }
  device.anchor = next;
  return true;
}

std::multiset<std::string> Contents(const std::map<long, std::string>& records) {
  std::multiset<std::string> out;
  for (const auto& entry : records) out.insert(entry.second);
  return out;
}

// Runs one case: a HotSync that breaks at message `breakAt` (by a kill -9
// `killAfterMs` after that message is sent, or, when negative, by losing
// its reply), then two healthy ones; checks both sides hold every memo once.
// A device that does not keep its unsent Maps relies on the slow sync that
// follows to pair its records with the server's.
void RunCase(int breakAt, int killAfterMs, bool keepsMaps) {
  SCOPED_TRACE("break at message " + std::to_string(breakAt) +
               (killAfterMs < 0 ? ", reply lost" : ", kill -9 after " + std::to_string(killAfterMs) + " ms") +
               (keepsMaps ? "" : ", Maps forgotten"));
  std::string dir = MakeTempDir();
  ASSERT_EQ(Admin({"user", "add", dir, "alice", "secret"}), 0);
  std::multiset<std::string> expected;
  for (int i = 0; i < kServerMemos; ++i) {
    std::string memo = "server memo " + std::to_string(i) + std::string(40, '.');
    ASSERT_EQ(Admin({"queue", dir, "alice", "add", "MemoDB.pdb", memo}), 0);
    expected.insert(memo);
  }
  Device device;
  for (int j = 1; j <= kOwnMemos; ++j) {
    device.records[j] = "own memo " + std::to_string(j);
    expected.insert(device.records[j]);
  }
  ServiceChild service(dir);
  std::string url = service.Start();
  ASSERT_FALSE(url.empty());
  std::thread killer;
  std::function<void()> onBreak;
  if (killAfterMs >= 0)
    onBreak = [&] {
      killer = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
        service.Kill();
      });
    };
  HotSync(device, url, breakAt, onBreak);
  if (!keepsMaps) device.unsentMaps.clear();
  if (killer.joinable()) killer.join();
  if (killAfterMs >= 0) {
    service.Kill();
    url = service.Start();
    ASSERT_FALSE(url.empty());
  }
  ASSERT_TRUE(HotSync(device, url, 0));
  ASSERT_TRUE(HotSync(device, url, 0));
  service.Kill();

  cvserver::UserStore store(dir, "alice");
  std::string error;
  ASSERT_TRUE(store.Load(error)) << error;
  std::map<long, std::string> onServer;
  for (const auto& r : store.Find("MemoDB")->Records()) {
    ASSERT_TRUE(r.luid) << r.data;
    EXPECT_EQ(device.records.count(*r.luid), 1u) << r.data;
    onServer[*r.luid] = r.data;
  }
  EXPECT_EQ(Contents(device.records), expected);
  EXPECT_EQ(Contents(onServer), expected);
  EXPECT_TRUE(store.queue().All().empty());
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// The table of break points is generated: every message of the first
// HotSync, each with a lost reply and kills at a few moments after it left.
TEST(CrashTest, BrokenHotSyncsLeaveEveryRecordOnceOnBothSides) {
  for (bool keepsMaps : {true, false})
    for (int breakAt = 1; breakAt <= 6; ++breakAt)
      for (int killAfterMs : {-1, 0, 2, 8}) RunCase(breakAt, killAfterMs, keepsMaps);
}

}  // namespace
}  // namespace cvtest
