// `palm hotsync` with CVDesktop.dll and SyncAgent.dll against a scripted
// server on loopback: what reaches the server, the log, and what is written
// back to Corvane.dat and the handheld.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "palm/handheld/palm_database.h"
#include "palm/handheld/pdb_file.h"
#include "scripted_peer.h"
#include "loopback.h"

namespace {

const std::string kBin = CORVANE_BIN;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

// Runs a command; its output goes into *output, the exit code is returned.
int RunCommand(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
  const int status = pclose(pipe);
  if (output != nullptr) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The registration record as the handheld keeps it: big-endian numbers,
// zero-padded text fields.
std::string PrefsRecord(uint16_t port) {
  std::string record(398, '\0');
  record[2] = 0;
  record[3] = static_cast<char>(225);
  record[4] = static_cast<char>(port >> 8);
  record[5] = static_cast<char>(port & 0xFF);
  record.replace(160, 5, "alice");
  record.replace(235, 6, "secret");
  record.replace(320, 9, "127.0.0.1");
  return record;
}

class HotSync : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvane-hotsync-XXXXXX";
    desktop_ = mkdtemp(pattern);
    ASSERT_EQ(Palm("init"), 0);
    ASSERT_EQ(Palm("user add alice"), 0);
    ASSERT_EQ(Palm("conduit add CVan " + kBin + "/CVDesktop.dll --folder CVDesktop"), 0);
    std::filesystem::create_directories(desktop_ + "/alice/CVDesktop");
    WriteFile(TargetList(), "Notes\t1001\t0\t500\t0\tVER=2\nMemo\t\t201\t7\t0\n");
  }
  void TearDown() override { std::filesystem::remove_all(desktop_); }

  int Palm(const std::string& arguments, std::string* output = nullptr) {
    return RunCommand(kBin + "/palm --desktop " + desktop_ + " " + arguments, output);
  }
  std::string TargetList() const { return desktop_ + "/alice/CVDesktop/Corvane.dat"; }

  void InstallPrefs(uint16_t port) {
    palm::PalmDatabase db;
    db.name = "cvane-prefs";
    db.type = 0x64617461;     // 'data'
    db.creator = 0x4356616E;  // 'CVan'
    palm::PalmRecord record;
    record.data = PrefsRecord(port);
    palm::AddRecord(db, record);
    std::string bytes, error;
    ASSERT_TRUE(palm::SerializeDatabase(db, bytes, error)) << error;
    const std::string file = desktop_ + "/prefs.pdb";
    WriteFile(file, bytes);
    ASSERT_EQ(Palm("db import alice " + file), 0);
  }

  std::string HandheldPrefs() {
    palm::PalmDatabase db;
    std::string error;
    if (!palm::ParseDatabase(ReadFile(desktop_ + "/alice/Handheld/cvane-prefs.pdb"), db, error) ||
        db.records.empty())
      return "";
    return db.records[0].data;
  }

  std::string desktop_;
};

const std::string kAccepted =
    "<SyncAgent><SyncHdr><VerDTD>1.1</VerDTD><MsgID>1</MsgID><Target><LocURI>c</LocURI></Target><Source>"
    "<LocURI>s</LocURI></Source></SyncHdr><SyncBody><Status><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd><Data>212</Data>"
    "</Status><Final/></SyncBody></SyncAgent>";

TEST_F(HotSync, CompleteSessionWritesAnchorsAndPreferencesBack) {
  ScriptedPeer peer({kAccepted});
  InstallPrefs(static_cast<uint16_t>(peer.port()));
  const std::string prefsBefore = HandheldPrefs();
  ASSERT_EQ(prefsBefore.size(), 398u);

  std::string log;
  EXPECT_EQ(Palm("hotsync alice", &log), 0) << log;
  EXPECT_NE(log.find("Synchronization Complete (state 4, 2 targets)"), std::string::npos) << log;

  const auto received = peer.received();
  ASSERT_EQ(received.size(), 1u);
  const std::string& body = received[0].body;
  EXPECT_NE(body.find("<Cred><Meta><Type>auth-clear</Type></Meta><Data>alice:secret</Data></Cred>"),
            std::string::npos);
  EXPECT_NE(body.find("<LocURI>APPID:1001;DBNAME:Notes;VER:2;</LocURI>"), std::string::npos) << body;
  EXPECT_NE(body.find("<Data>205</Data>"), std::string::npos);
  // Device information comes from the handheld's device.ini.
  EXPECT_NE(body.find("<SwV>5.4.9</SwV><DevId>CORVANE-1</DevId>"), std::string::npos) << body;
  EXPECT_NE(body.find("<Ext><XNam>Language</XNam><XVal>en</XVal></Ext>"), std::string::npos);
  EXPECT_EQ(received[0].contentLength, std::to_string(body.size()));

  // Next moved into Last; the completed refresh (205) and slow (201) syncs
  // are followed by two-way ones.
  std::istringstream lines(ReadFile(TargetList()));
  std::string notes, memo;
  std::getline(lines, notes);
  std::getline(lines, memo);
  unsigned mode = 0;
  long long last = 0, next = 0;
  char name[32] = {}, appId[32] = {};
  ASSERT_EQ(std::sscanf(notes.c_str(), "%31[^\t]\t%31[^\t]\t%u\t%lld\t%lld", name, appId, &mode, &last, &next), 5)
      << notes;
  EXPECT_EQ(mode, 200u);
  EXPECT_NE(next, 0);
  EXPECT_EQ(last, next);
  EXPECT_NE(notes.find("\tVER=2"), std::string::npos);
  // Every target gets the session's time stamp, not only the first.
  EXPECT_EQ(memo, "Memo\t\t200\t" + std::to_string(next) + "\t" + std::to_string(next));

  // The preferences record went back exactly as it was read.
  EXPECT_EQ(HandheldPrefs(), prefsBefore);
}

TEST_F(HotSync, UnreachableServerFailsTheConduitAndKeepsTheAnchors) {
  InstallPrefs(static_cast<uint16_t>(UnusedPort()));
  const std::string before = ReadFile(TargetList());
  std::string log;
  EXPECT_EQ(Palm("hotsync alice", &log), 1) << log;
  EXPECT_NE(log.find("CVDesktop: Connection Not Available"), std::string::npos) << log;
  EXPECT_NE(log.find("(state 7, 2 targets)"), std::string::npos) << log;
  const std::string list = ReadFile(TargetList());
  // Not even the mode the session chose for the 0 (205) is kept.
  EXPECT_NE(list.find("Notes\t1001\t0\t500\t0\t"), std::string::npos) << list;
  EXPECT_NE(list.find("Memo\t\t201\t7\t0"), std::string::npos) << list;
  EXPECT_EQ(list, before);
}

// A target list that cannot be saved would send the same changes again with
// anchors the service has moved past: that HotSync is not a success.
TEST_F(HotSync, TargetListThatCannotBeSavedFailsTheConduit) {
  ScriptedPeer peer({kAccepted});
  InstallPrefs(static_cast<uint16_t>(peer.port()));
  const std::string before = ReadFile(TargetList());
  // The list is written through a temporary file; a folder of that name is in the way.
  std::filesystem::create_directory(TargetList() + ".part");
  std::string log;
  EXPECT_EQ(Palm("hotsync alice", &log), 1) << log;
  EXPECT_NE(log.find("CVDesktop: cannot write"), std::string::npos) << log;
  EXPECT_NE(log.find("CVDesktop: Unknown Error (state 8, 2 targets)"), std::string::npos) << log;
  EXPECT_EQ(log.find("Synchronization Complete"), std::string::npos) << log;
  EXPECT_EQ(ReadFile(TargetList()), before);
}

TEST_F(HotSync, MissingPreferencesRecordFailsWithoutTalkingToTheServer) {
  ScriptedPeer peer({kAccepted});
  std::string log;
  EXPECT_EQ(Palm("hotsync alice", &log), 1) << log;
  EXPECT_TRUE(peer.received().empty());
}

}  // namespace
