// A two-way session in a real HotSync: `palm hotsync` runs CVDesktop.dll,
// which hosts SyncAgent.dll over the handheld's database files, against a
// scripted server on loopback. The handheld is checked with `palm db dump`.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "palm/handheld/palm_database.h"
#include "palm/handheld/pdb_file.h"
#include "scripted_peer.h"
#include "server_messages.h"

namespace {

// Folder holding the built tools and libraries; every command and DLL path below is built on it.
const std::string kBin = CORVANE_BIN;

// Runs the command through the shell and collects everything it prints into *output. Returns its
// exit code, or -1 when the pipe cannot be opened or the process did not exit normally, for
// example when it was killed by a signal.
int RunCommand(const std::string& command, std::string* output) {
  // Stderr is merged into stdout so error text lands in output, which the assertions print on
  // failure.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  output->clear();
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) *output += buffer;
  const int status = pclose(pipe);
  // A death by signal maps to -1, so it never passes as exit code 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// corvane-server on a free loopback port, stopped (by its own process id)
// when the test ends.
class ReferenceServer {
 public:
  // The child's stdout goes into the pipe, and the parent reads only the first line to learn the
  // port. Listening on port 0 lets the system pick a free port, which the server then announces.
  // If pipe() fails, pid_ stays -1 and port_ stays 0, and the test checks for that 0.
  explicit ReferenceServer(const std::string& dataDir) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // Redirects the child's stdout to the pipe's write end so the announcement reaches the
      // parent.
      dup2(pipeEnds[1], 1);
      close(pipeEnds[0]);
      const std::string server = kBin + "/corvane-server";
      execl(server.c_str(), server.c_str(), "--listen", "127.0.0.1:0", "--data", dataDir.c_str(), nullptr);
      // Reached only if execl fails; _exit skips the atexit handlers and stdio buffers the child
      // inherited from the test process.
      _exit(127);
    }
    // The parent closes its copy of the write end, so fgets sees end of file if the child dies
    // silently instead of blocking.
    close(pipeEnds[1]);
    FILE* out = fdopen(pipeEnds[0], "r");
    char line[256] = {};
    // "listening on 127.0.0.1:PORT"
    if (out != nullptr && std::fgets(line, sizeof line, out) != nullptr) {
      const char* colon = std::strrchr(line, ':');
      if (colon != nullptr) port_ = std::atoi(colon + 1);
    }
    if (out != nullptr) std::fclose(out);
  }
  // SIGTERM, then waitpid to reap the child, so the server does not outlive the test.
  ~ReferenceServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// Each test gets a fresh temporary desktop folder with user alice and CVDesktop.dll registered as
// conduit CVan, working in the CVDesktop folder.
class HotSyncData : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvane-exchange-XXXXXX";
    // mkdtemp rewrites the XXXXXX in pattern in place; desktop_ keeps a copy of the resulting
    // path.
    desktop_ = mkdtemp(pattern);
    ASSERT_EQ(Palm("init"), 0) << output_;
    ASSERT_EQ(Palm("user add alice"), 0) << output_;
    ASSERT_EQ(Palm("conduit add CVan " + kBin + "/CVDesktop.dll --folder CVDesktop"), 0) << output_;
    // The conduit's folder under the user must exist before Corvane.dat can be written into it.
    std::filesystem::create_directories(desktop_ + "/alice/CVDesktop");
    // Memo is sent whole (slow sync); Notes only receives.
    std::ofstream(desktop_ + "/alice/CVDesktop/Corvane.dat") << "Memo\t\t201\t0\t0\nNotes\t\t204\t0\t0\n";
  }
  void TearDown() override { std::filesystem::remove_all(desktop_); }

  // Each call overwrites output_, so a caller that needs a result keeps a copy first, as the dump
  // at 148 does.
  int Palm(const std::string& arguments) {
    return RunCommand(kBin + "/palm --desktop " + desktop_ + " " + arguments, &output_);
  }

  // Builds a 'DATA' database with the given creator, adding one record per string in order. It
  // serializes the database to a .pdb file in the desktop folder and imports it for alice with
  // palm.
  void Install(const std::string& name, uint32_t creator, const std::vector<std::string>& records) {
    palm::PalmDatabase db;
    db.name = name;
    db.type = 0x44415441;  // 'DATA'
    db.creator = creator;
    for (const std::string& bytes : records) {
      palm::PalmRecord record;
      record.data = bytes;
      palm::AddRecord(db, record);
    }
    std::string file, error;
    ASSERT_TRUE(palm::SerializeDatabase(db, file, error)) << error;
    const std::string path = desktop_ + "/" + name + ".pdb";
    std::ofstream(path, std::ios::binary) << file;
    ASSERT_EQ(Palm("db import alice " + path), 0) << output_;
  }

  // Builds a 398-byte zero-filled record with values at fixed offsets: byte 3 is set to 225, the
  // port goes big-endian into bytes 4–5, user at 160, password at 235, host at 320. For port 40123
  // (0x9CBB), byte 4 is 0x9C and byte 5 is 0xBB. Each replace swaps exactly its string's length,
  // so the size stays 398.
  static std::string Prefs(int port) {
    std::string record(398, '\0');
    record[3] = static_cast<char>(225);
    record[4] = static_cast<char>(port >> 8);
    record[5] = static_cast<char>(port & 0xFF);
    record.replace(160, 5, "alice");
    record.replace(235, 6, "secret");
    record.replace(320, 9, "127.0.0.1");
    return record;
  }

  std::string desktop_;
  std::string output_;
};

// The server's first reply adds a Notes record with temporary RECID -1. The checks cover Memo's
// slow-sync Adds, the new record on the handheld, and the Map and Status the client sends back.
TEST_F(HotSyncData, SlowSyncOutAndServerAddsInWithTheirMap) {
  const std::string add = Command(
      "Sync", 2,
      "<Target><LocURI>DBNAME:Notes.pdb</LocURI></Target>" +
          Command("Add", 3, Item("RECID:-1", "srv-1", "<Data>Hello handheld</Data>")));
  // The peer answers the client's messages in order with these two replies.
  ScriptedPeer peer({ServerMessage(1, add), ServerMessage(2, "")});
  Install("cvane-prefs", 0x4356616E, {Prefs(peer.port())});
  Install("Memo", 0x6D656D6F, {"one", "two", "three"});
  Install("Notes", 0x6D656D6F, {});

  ASSERT_EQ(Palm("hotsync alice"), 0) << output_;
  const auto received = peer.received();
  ASSERT_EQ(received.size(), 2u) << output_;
  // Memo's three records, in order, Base64 encoded.
  const std::string sync = Between(received[0].body, "<Sync>", "</Sync>");
  // rfind(prefix, 0) == 0 is a starts-with test: the Sync content must open with the Add numbered
  // CmdID 3.
  EXPECT_EQ(sync.rfind("<Add><CmdID>3</CmdID>", 0), 0u) << sync;
  const size_t one = sync.find("<Data>b25l</Data>");
  const size_t two = sync.find("<Data>dHdv</Data>");
  const size_t three = sync.find("<Data>dGhyZWU=</Data>");
  // npos is the largest size_t, so a missing "one" or "two" fails a < comparison; "three" is
  // checked for npos explicitly.
  EXPECT_TRUE(one != std::string::npos && one < two && two < three && three != std::string::npos) << sync;
  EXPECT_NE(sync.find("<LocURI>DBNAME:Memo.pdb;CRTR:memo;RECID:"), std::string::npos) << sync;

  // The new record is on the handheld, and its unique ID went back in a Map.
  ASSERT_EQ(Palm("db dump alice Notes"), 0) << output_;
  const std::string dump = output_;
  EXPECT_NE(dump.find("Hello handheld"), std::string::npos) << dump;
  const std::string mapItem = Between(received[1].body, "<MapItem>", "</MapItem>");
  // The MapItem's Target echoes the server's temporary ID, the -1 from RECID:-1.
  EXPECT_EQ(Between(mapItem, "<Target><LocURI>", "</LocURI>"), "-1") << received[1].body;
  const std::string handheldId = Between(mapItem, "<Source><LocURI>", "</LocURI>");
  EXPECT_NE(handheldId, "");
  EXPECT_NE(dump.find("record 0  id 0x"), std::string::npos) << dump;
  // Matching "(ID)  attributes" ties the Map's Source ID to the record actually stored on the
  // handheld.
  EXPECT_NE(dump.find("(" + handheldId + ")  attributes"), std::string::npos) << dump;
  // The Add's Status refers to the server's message 1 and carries 200.
  EXPECT_NE(received[1].body.find("<Cmd>Add</Cmd><MsgRef>1</MsgRef><Data>200</Data>"), std::string::npos);
}

// The server's data folder is prepared with admin commands before the real server starts on it:
// user, queued note, chunked catalog app. After the HotSync, both sides are dumped.
TEST_F(HotSyncData, RoundTripWithTheReferenceServer) {
  const std::string data = desktop_ + "/server";
  std::string out;
  const std::string admin = kBin + "/corvane-server ";
  ASSERT_EQ(RunCommand(admin + "user add " + data + " alice secret", &out), 0) << out;
  ASSERT_EQ(RunCommand(admin + "queue " + data + " alice add Notes 'from the server'", &out), 0) << out;
  // An application on offer, served chunked.
  palm::PalmDatabase app;
  app.name = "CatalogApp";
  app.type = 0x44415441;
  app.creator = 0x43617441;  // 'CatA'
  palm::PalmRecord record;
  record.data = "catalog payload";
  palm::AddRecord(app, record);
  std::string bytes, error;
  ASSERT_TRUE(palm::SerializeDatabase(app, bytes, error)) << error;
  std::ofstream(desktop_ + "/CatalogApp.pdb", std::ios::binary) << bytes;
  ASSERT_EQ(RunCommand(admin + "catalog add " + data + " " + desktop_ + "/CatalogApp.pdb --chunked", &out), 0) << out;

  ReferenceServer server(data);
  // 0 means no listening line was read, so no session can run.
  ASSERT_NE(server.port(), 0);
  Install("cvane-prefs", 0x4356616E, {Prefs(server.port())});
  Install("Memo", 0x6D656D6F, {"one", "two", "three"});
  Install("Notes", 0x6D656D6F, {});
  ASSERT_EQ(Palm("hotsync alice"), 0) << output_;

  // The handheld has the server's record and the downloaded application.
  ASSERT_EQ(Palm("db dump alice Notes --hex"), 0) << output_;
  EXPECT_NE(output_.find("|from the server|"), std::string::npos) << output_;
  ASSERT_EQ(Palm("db dump alice CatalogApp"), 0) << output_;
  EXPECT_NE(output_.find("catalog payload"), std::string::npos) << output_;
  // The server has Memo's records and knows the handheld's number for its record.
  ASSERT_EQ(RunCommand(admin + "dump " + data + " alice", &out), 0) << out;
  for (const char* text : {"one", "two", "three"}) EXPECT_NE(out.find(text), std::string::npos) << out;
  EXPECT_NE(out.find("installed CatalogApp"), std::string::npos) << out;
  // The Map told the server the handheld's number for the record it added.
  const size_t added = out.find("\"from the server\"");
  ASSERT_NE(added, std::string::npos) << out;
  // If no newline precedes the match, npos + 1 wraps to 0, so the line starts at the beginning of
  // the output.
  const size_t lineStart = out.rfind('\n', added);
  const std::string line = out.substr(lineStart + 1, added - lineStart - 1);
  // atoi yields 0 for an empty or non-numeric word after "handheld ", so > 0 demands a real
  // positive ID.
  EXPECT_GT(std::atoi(Between(line, "handheld ", " ").c_str()), 0) << line;
}

}  // namespace
