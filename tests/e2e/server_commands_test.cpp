// Server commands carried out exactly, through a real HotSync: `palm
// hotsync` runs CVDesktop.dll and SyncAgent.dll over the handheld's database
// files against a scripted server (and, for credentials, corvane-server).
// Each case checks the handheld's databases afterwards and the Statuses the
// client sent back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "tests/e2e/e2e_world.h"
#include "tests/e2e/memo_database.h"
#include "tests/unit/exchange/server_messages.h"
#include "tests/unit/session/scripted_peer.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Serves application files: whole, and one whose chunked body the server
// cuts off after its first chunk.
class AppServer {
 public:
  // Registers three routes, binds a free loopback port and serves from a thread of its own. The
  // constructor returns only once the server is running, so Url can be used at once.
  AppServer() {
    // The path's name differs from the served Doc's name "Injected", so the download test can tell
    // which name the handheld installs under.
    server_.Get("/apps/MSyncStatnMaps", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(DocFile("Injected", "server-chosen bytes"), "application/octet-stream");
    });
    server_.Get("/apps/Whole.pdb", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(DocFile("Whole", "all of it"), "application/octet-stream");
    });
    server_.Get("/apps/Cut.pdb", [](const httplib::Request&, httplib::Response& response) {
      // The provider is called with the offset already sent. The first call writes half of the
      // file and returns true; the next call returns false, which ends the reply without its
      // terminating chunk.
      response.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
        if (offset > 0) return false;  // the connection drops before the last chunk
        const std::string file = DocFile("Cut", std::string(3000, 'x'));
        sink.write(file.data(), file.size() / 2);
        return true;
      });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~AppServer() {
    // stop makes listen_after_bind return, so join does not block.
    server_.stop();
    thread_.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// An Add of an application file, with target RECID:-cmdId, source app-cmdId and the URL as Data;
// FileAdd(4, url) targets RECID:-4 with source app-4.
std::string FileAdd(int cmdId, const std::string& url) {
  return Command("Add", cmdId,
                 Item("RECID:-" + std::to_string(cmdId), "app-" + std::to_string(cmdId),
                      "<Meta><Type>application/vnd.omads-file</Type></Meta><Data>" + url + "</Data>"));
}

class E2eServerCommands : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    InstallFor({"alice"});
    SetTargets("alice", {"MemoDB"});
  }

  // A fresh MemoDB ("first", "second"); the addresses of its two records.
  void FreshMemos() {
    // Removing and importing again resets MemoDB to the same two records before each case. The IDs
    // are read back from the handheld's copy rather than assumed.
    Palm("db remove alice MemoDB");
    Import("alice", MemoDatabase("MemoDB", {"first", "second"}));
    const palm::PalmDatabase db = Handheld("alice", "MemoDB");
    first_ = Record(RecordWithText(db, "first"));
    second_ = Record(RecordWithText(db, "second"));
  }
  // The target address the commands use: the database file name plus the record's unique ID.
  static std::string Record(uint32_t id) { return "DBNAME:MemoDB.pdb;RECID:" + std::to_string(id); }

  // One HotSync against a peer that sends `commands` in a final message;
  // the client's second message, which answers them.
  std::string Answer(const std::string& commands) {
    // The peer answers the client's first message with the commands and its second message with an
    // empty one. The client's second message is therefore the one carrying the Statuses for the
    // commands.
    ScriptedPeer peer({ServerMessage(1, commands), ServerMessage(2, "")});
    DropRegistration("alice", peer.port(), "secret");
    const CommandResult run = HotSync("alice");
    EXPECT_EQ(run.code, 0) << run.output;
    const auto received = peer.received();
    EXPECT_GE(received.size(), 2u) << run.output;
    // Returns an empty string when fewer than two messages arrived, so callers compare against
    // empty instead of reading past the vector.
    return received.size() >= 2 ? received[1].body : std::string();
  }

  std::string first_;
  std::string second_;
};

// Splits base64 into lines of 76 characters, each placed after indent and followed by CR LF, and
// ends with indent before the closing tag. The 136 characters of kLongBase64 become lines of 76
// and 60.
std::string Wrapped(const std::string& base64, const std::string& indent) {
  std::string out = "\r\n";
  for (size_t at = 0; at < base64.size(); at += 76) out += indent + base64.substr(at, 76) + "\r\n";
  return out + indent;
}

// Base64 of 100 bytes of text, long enough to wrap.
const std::string kLongText =
    "A record of a hundred bytes, long enough that its Base64 form wraps onto a second line.  0123456789!";
const std::string kLongBase64 =
    "QSByZWNvcmQgb2YgYSBodW5kcmVkIGJ5dGVzLCBsb25nIGVub3VnaCB0aGF0IGl0cyBCYXNlNjQgZm9ybSB3cmFwcyBvbnRvIGEg"
    "c2Vjb25kIGxpbmUuICAwMTIzNDU2Nzg5IQ==";

TEST_F(E2eServerCommands, EachCommandActsOnItsOwnRecordsAndReportsItsOwnStatus) {
  // Guards the claim that the text is 100 bytes; its Base64 then needs 136 characters and so
  // wraps.
  ASSERT_EQ(kLongText.size(), 100u);
  struct Case {
    const char* name;
    std::function<std::string()> commands;
    std::vector<std::string> statuses;  // after the header's
    std::vector<std::string> memos;     // MemoDB afterwards
  };
  const std::string b64 = "<Meta><Format xmlns='syncml:metinf'>b64</Format></Meta>";
  const std::string newRecord = "DBNAME:MemoDB.pdb;RECID:-1";
  // Each case expects its Statuses in command order after the header's, and the memo texts in
  // record order.
  const Case cases[] = {
      {"a Delete without a target after a Replace deletes nothing",
       [&] {
         // The Replace on the first record succeeds, and the Delete with an empty Item fails on
         // its own without undoing that change.
         return Command("Replace", 3, Item(first_, "", "<Data>changed</Data>")) +
                Command("Delete", 4, Item("", "", ""));
       },
       {"Replace 200", "Delete 400"},
       {"changed", "second"}},
      {"a Move with only a target moves nothing",
       [&] { return Command("Replace", 3, Item(first_, second_, "<Data>x</Data>")) + Command("Move", 4, Item(newRecord, "", "")); },
       {"Replace 200", "Move 400"},
       {"x", "second"}},
      {"a Copy without an Item and a Get without a LocURI fail",
       [&] { return Command("Copy", 3, "") + Command("Get", 4, Item("", "", "")); },
       {"Copy 400", "Get 400"},
       {"first", "second"}},
      {"an Alert after a failed Replace reports its own success",
       [&] {
         return Command("Replace", 3, Item("DBNAME:MemoDB.pdb;RECID:999999", "", "<Data>lost</Data>")) +
                Command("Alert", 4, "<Data>200</Data>" + Item("DBNAME:MemoDB.pdb", "MemoDB", ""));
       },
       {"Replace 400", "Alert 200"},
       {"first", "second"}},
      {"good and bad items in one command: the good ones are done, the command fails",
       [&] {
         // The middle Item has no target, yet the other two Replaces still land. Of the two b64
         // Adds, only the one with valid Base64 is stored, appended after the existing records.
         // Each command's Status is 400 because one of its Items failed.
         return Command("Replace", 3,
                        Item(first_, "", "<Data>one</Data>") + Item("", "", "<Data>nowhere</Data>") +
                            Item(second_, "", "<Data>two</Data>")) +
                Command("Add", 4,
                        b64 + Item(newRecord, "s1", "<Data>Z29vZA==</Data>") +
                            Item(newRecord, "s2", "<Data>bad*data</Data>"));
       },
       {"Replace 400", "Add 400"},
       {"one", "two", "good"}},
      {"an Add without a target adds nothing",
       [&] { return Command("Add", 3, Item("", "s1", "<Data>homeless</Data>")); },
       {"Add 400"},
       {"first", "second"}},
      {"a Replace whose data is not Base64 leaves the record untouched",
       [&] { return Command("Replace", 3, b64 + Item(first_, "", "<Data>Y2hh bmdl ZA==!</Data>")); },
       {"Replace 400"},
       {"first", "second"}},
      {"Base64 wrapped with CR LF and indented",
       [&] { return Command("Add", 3, Item(newRecord, "s1", b64 + "<Data>" + Wrapped(kLongBase64, "\t  ") + "</Data>")); },
       {"Add 200"},
       {"first", "second", kLongText}},
      {"command-level Meta applies to every Item that gives none",
       [&] {
         // s1 and s2 give no Meta and are read as b64 from the command's Meta. s3's own chr Format
         // overrides it, so its Data is stored as written.
         return Command("Add", 3,
                        b64 + Item(newRecord, "s1", "<Data>b25l</Data>") + Item(newRecord, "s2", "<Data>dHdv</Data>") +
                            Item(newRecord, "s3", "<Meta><Format>chr</Format></Meta><Data>dGhyZWU=</Data>"));
       },
       {"Add 200"},
       {"first", "second", "one", "two", "dGhyZWU="}},
      {"entities and character references are decoded, a bare & is kept",
       [&] {
         // &amp; and &lt; become & and <, &#233; becomes é (stored as the UTF-8 bytes C3 A9) and
         // &#x41; becomes A, while the & of R&D stays. Inside CDATA nothing is decoded, so the
         // Replace stores &amp; as written.
         return Command("Add", 3, Item(newRecord, "s1", "<Data>Tom &amp; Jerry &lt;3 &#233;&#x41; R&D</Data>")) +
                Command("Replace", 4, Item(first_, "", "<Data><![CDATA[raw &amp;]]></Data>"));
       },
       {"Add 200", "Replace 200"},
       {"raw &amp;", "second", "Tom & Jerry <3 \xC3\xA9" "A R&D"}},
      {"the Map carrier Add without Data",
       [&] { return Command("Add", 3, Item("MAPS:3", "MAPS:3", "")); },
       {"Add 200"},
       {"first", "second"}},
  };
  // Calling FreshMemos for each case keeps one case's changes out of the next, and SCOPED_TRACE
  // names the case in any failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshMemos();
    const std::string answer = Answer(c.commands());
    std::vector<std::string> expected{"SyncHdr 200"};
    expected.insert(expected.end(), c.statuses.begin(), c.statuses.end());
    EXPECT_EQ(Statuses(answer), expected) << answer;
    EXPECT_THAT(HandheldTexts("alice", "MemoDB"), ElementsAreArray(c.memos));
  }
}

// The Status of a command without Items names no other command's records.
TEST_F(E2eServerCommands, StatusOfACommandWithoutItemsCarriesNoEarlierAddresses) {
  FreshMemos();
  const std::string answer =
      Answer(Command("Replace", 3, Item(first_, "srv-1", "<Data>changed</Data>")) + Command("Copy", 4, ""));
  // Between takes the text from the Copy's Cmd to the end of its Status, so the checks below look
  // only at that Status. srv-1 is the Replace's source address and must not appear in it.
  const std::string copy = Between(answer, "<Cmd>Copy</Cmd>", "</Status>");
  EXPECT_EQ(copy.find("Ref>DBNAME"), std::string::npos) << answer;
  EXPECT_EQ(copy.find("srv-1"), std::string::npos) << answer;
}

TEST_F(E2eServerCommands, DownloadsAreInstalledOnlyWholeAndNeverTouchTheWorkFiles) {
  FreshMemos();
  // AppServer lives through the whole sync so that the client can fetch each URL during it.
  AppServer apps;
  // Three downloads follow the Replace: Injected under an unrelated path, Cut cut off half way,
  // and Whole complete.
  const std::string answer = Answer(Command("Replace", 3, Item(first_, "", "<Data>changed</Data>")) +
                                    FileAdd(4, apps.Url("/apps/MSyncStatnMaps")) +
                                    FileAdd(5, apps.Url("/apps/Cut.pdb")) + FileAdd(6, apps.Url("/apps/Whole.pdb")));
  // The Replace's Status is still there (parked, so after the downloads'),
  // nothing of the downloaded file went into the message, and the cut
  // download is refused.
  EXPECT_EQ(Statuses(answer), (std::vector<std::string>{"SyncHdr 200", "Add 200", "Add 400", "Add 200", "Replace 200"}))
      << answer;
  // The served file's content must not show up in the client's answer.
  EXPECT_EQ(answer.find("server-chosen"), std::string::npos) << answer;
  EXPECT_THAT(HandheldTexts("alice", "MemoDB"), ElementsAre("changed", "second"));
  const std::vector<std::string> names = HandheldNames("alice");
  // The download is installed under the name inside the file, Injected, not the name in the URL
  // path.
  EXPECT_THAT(names, ::testing::Contains("Injected"));
  EXPECT_THAT(names, ::testing::Contains("Whole"));
  // The truncated download leaves no database behind.
  EXPECT_THAT(names, ::testing::Not(::testing::Contains("Cut")));
  // Only the target list is left in the work folder.
  std::vector<std::string> left;
  // Each entry's file name is collected, so any leftover download file would make the list longer
  // than one.
  for (const auto& entry : fs::directory_iterator(desktop_ + "alice/CVDesktop")) left.push_back(entry.path().filename());
  EXPECT_THAT(left, ElementsAre("Corvane.dat"));
}

// Texts with "<" and "&" go out escaped: corvane-server (expat) accepts the
// password and stores the records of a database so named.
TEST_F(E2eServerCommands, PasswordAndNamesWithMarkupCharactersReachTheService) {
  const std::string password = "p<&>w";
  // Single quotes keep the shell from reading <, & and > in the password as redirections or a
  // background mark.
  const CommandResult added = Service("user add '" + serviceData_ + "' alice '" + password + "'");
  ASSERT_EQ(added.code, 0) << added.output;
  // The database name itself carries & and <; the service stores it with .pdb appended, as the
  // check below expects.
  Import("alice", MemoDatabase("Q&A <notes>", {"Tom & Jerry <3"}));
  SetTargets("alice", {"Q&A <notes>"});
  StartService();
  DropRegistration("alice", service_.port(), password);

  const CommandResult run = HotSync("alice");
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "Synchronization Complete")) << run.output;
  EXPECT_THAT(ServerTexts("alice", "Q&A <notes>.pdb"), ElementsAre("Tom & Jerry <3"));
}

}  // namespace
}  // namespace e2e
