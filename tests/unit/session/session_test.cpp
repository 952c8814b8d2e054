// Whole sessions: the real SyncAgent.dll, a TestHost over a temporary folder,
// and a scripted server on 127.0.0.1.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "plugin/sync_target.h"
#include "plugin_module.h"
#include "scripted_peer.h"
#include "test_host.h"
#include "loopback.h"

namespace {

// Targets store anchors with this offset added, and the plug-in sends them with it removed. A
// lastAnchor of kEpochDifference + 500 goes on the wire as <Last>500</Last>.
constexpr int64_t kEpochDifference = 2082844800;

// SyncTarget is packed: its fields are copied out before gtest takes them by
// reference.
template <typename T>
T Read(T value) {
  return value;
}

// Builds the server's SyncHdr addressed from server to client with the given MsgID. extra is
// placed just before </SyncHdr>, where the tests put <Chal> or <RespURI>. The result is left open,
// so Reply or the caller must add the body and </SyncAgent>.
std::string ServerHeader(int msgId, const std::string& extra = "") {
  return "<SyncAgent><SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto><SessionID>1</SessionID><MsgID>" +
         std::to_string(msgId) +
         "</MsgID><Target><LocURI>client</LocURI></Target><Source><LocURI>server</LocURI></Source>" + extra +
         "</SyncHdr>";
}

// The Status the server uses to answer the client's header (MsgRef 1, CmdRef 0). Replies built
// with it count as accepting the client.
const std::string kHeaderAccepted =
    "<Status><CmdID>1</CmdID><MsgRef>1</MsgRef><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd><Data>212</Data></Status>";

// Without <Final/>, the client goes on to send another message. Repeating such a reply is how the
// test at 365 drives the session to its message limit.
std::string Reply(int msgId, bool final, const std::string& headerExtra = "", const std::string& body = "") {
  return ServerHeader(msgId, headerExtra) + "<SyncBody>" + kHeaderAccepted + body + (final ? "<Final/>" : "") +
         "</SyncBody></SyncAgent>";
}

// Returns the text between the first open and the next close after it, or "" if either is missing.
// For example, Between("<a>x</a>", "<a>", "</a>") finds start 0 and end 4, then returns substr(3,
// 1), which is "x".
std::string Between(const std::string& text, const std::string& open, const std::string& close) {
  const size_t start = text.find(open);
  if (start == std::string::npos) return "";
  const size_t end = text.find(close, start + open.size());
  return end == std::string::npos ? "" : text.substr(start + open.size(), end - start - open.size());
}

// Each test gets its own module, a fresh TestHost, and two zeroed targets chained notes then memo,
// which are handed to Synchronize as a list.
class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stops the test before any session if the library or its feature object is missing, and shows
    // why.
    ASSERT_NE(module.feature(), nullptr) << module.error();
    std::memset(&notes, 0, sizeof notes);
    std::memset(&memo, 0, sizeof memo);
    notes.applicationId = const_cast<char*>("1001");
    notes.databaseName = const_cast<char*>("Notes");
    notes.syncMode = 0;  // becomes 205
    // Gives notes a prior anchor, so its first Alert carries <Last>500</Last>.
    notes.lastAnchor = static_cast<int32_t>(kEpochDifference + 500);
    // memo.next stays null from the memset, which ends the list after two targets.
    notes.next = &memo;
    memo.databaseName = const_cast<char*>("Memo");
    // A mode that the session is expected to leave unchanged; both the success test and
    // ExpectNothingWrittenBack check it.
    memo.syncMode = 201;
  }

  bool Synchronize(int port) {
    // The port is narrowed to int16_t. The ConfigureSession case with -1 shows it is read back as
    // unsigned (65535), so a port such as 40000 survives the round trip.
    host.SetPreferences(static_cast<int16_t>(port), "alice", "secret", "127.0.0.1");
    return module.feature()->Synchronize(&host, &notes);
  }

  // The first package as the plug-in must send it for this session.
  std::string ExpectedFirstPackage(const std::string& sessionId) const {
    // Both Target and Source carry the same address. last and next are anchors with the offset
    // already removed.
    auto alert = [](int cmdId, int code, const std::string& address, int32_t last, int32_t next) {
      return "<Alert><CmdID>" + std::to_string(cmdId) + "</CmdID><Data>" + std::to_string(code) +
             "</Data><Item><Target><LocURI>" + address + "</LocURI></Target><Source><LocURI>" + address +
             "</LocURI></Source><Meta><Anchor xmlns='syncml:metinf'><Last>" + std::to_string(last) +
             "</Last><Next>" + std::to_string(next) + "</Next></Anchor></Meta></Item></Alert>";
    };
    auto ext = [](const char* name, const char* value) {
      return std::string("<Ext><XNam>") + name + "</XNam><XVal>" + value + "</XVal></Ext>";
    };
    // notes.nextAnchor is only set by the run, so this must be called after Synchronize. The cast
    // to uint32_t first keeps a stored anchor above INT32_MAX from going negative before the
    // offset is removed. memo's zero lastAnchor is expected as <Last>0</Last>, not offset.
    const int32_t next = static_cast<int32_t>(static_cast<uint32_t>(notes.nextAnchor) - kEpochDifference);
    return "<SyncAgent><SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto><SessionId>" + sessionId +
           "</SessionId><MsgID>1</MsgID><Target><LocURI>http://127.0.0.1</LocURI></Target><Source><LocURI>"
           "</LocURI><Cred><Meta><Type>auth-clear</Type></Meta><Data>alice:secret</Data></Cred></Source><Meta>"
           "<MaxMsgSize xmlns='syncml:metinf'>50000</MaxMsgSize></Meta></SyncHdr><SyncBody>" +
           alert(1, 205, "APPID:1001;DBNAME:Notes;", 500, next) + alert(2, 201, "DBNAME:Memo;", 0, next) +
           "<Put><CmdID>3</CmdID><Meta><Type xmlns='syncml:metinf'>application/vnd.syncml-devinf+xml</Type>"
           "</Meta><Item><Source><LocURI></LocURI></Source><Data><DevInf xmlns='syncml:devinf'><SwV>4.1</SwV>"
           "<DevId>DEV-1</DevId>" +
           ext("FreeMem", "123456") + ext("ScreenWidth", "160") + ext("ScreenHeight", "160") +
           ext("ScreenDepth", "8") + ext("OSName", "PalmOS") + ext("Language", "enu") +
           ext("Charset", "ISO-8859-1") + ext("TimeZone", "+0100") + ext("SyncChannel", "cradle") +
           ext("Endianness", "big") + "</DevInf></Data></Item></Put><Final></Final></SyncBody></SyncAgent>";
  }

  // Checks both targets. The database name is printed so that a failure shows which target it was.
  void ExpectOutcome(uint8_t finalState, uint8_t completed) const {
    for (const SyncTarget* target : {&notes, &memo}) {
      EXPECT_EQ(Read(target->finalState), finalState) << target->databaseName;
      EXPECT_EQ(Read(target->completed), completed) << target->databaseName;
    }
  }

  // A failed session leaves every target's mode and anchors as they were.
  void ExpectNothingWrittenBack(int32_t oldLast) const {
    EXPECT_EQ(host.preferenceWrites, 0);
    EXPECT_EQ(Read(notes.lastAnchor), oldLast);
    EXPECT_EQ(Read(notes.nextAnchor), 0);
    EXPECT_EQ(Read(notes.syncMode), 0);
    EXPECT_EQ(Read(memo.lastAnchor), 0);
    EXPECT_EQ(Read(memo.nextAnchor), 0);
    EXPECT_EQ(Read(memo.syncMode), 201);
  }

  PluginModule module;
  TestHost host;
  SyncTarget notes;
  SyncTarget memo;
};

// A single reply with <Final/> ends the session after one exchange.
TEST_F(Session, FirstPackageByteForByteAndSuccessWritesBack) {
  ScriptedPeer peer({Reply(1, true)});
  ASSERT_TRUE(Synchronize(peer.port()));
  const auto received = peer.received();
  ASSERT_EQ(received.size(), 1u);
  // The session id differs from run to run, so it is taken from what was sent. Everything else in
  // the package is then compared exactly.
  const std::string sessionId = Between(received[0].body, "<SessionId>", "</SessionId>");
  EXPECT_EQ(received[0].body, ExpectedFirstPackage(sessionId));
  // The declared Content-Length must equal the bytes actually received.
  EXPECT_EQ(received[0].contentLength, std::to_string(received[0].body.size()));
  EXPECT_EQ(received[0].contentType, "application/vnd.syncml+xml");
  EXPECT_EQ(received[0].path, "/");

  ExpectOutcome(4, 1);
  EXPECT_EQ(Read(notes.syncMode), 205);
  EXPECT_EQ(Read(memo.syncMode), 201);
  // On success the next anchor becomes the last one for the following session.
  EXPECT_EQ(Read(notes.lastAnchor), Read(notes.nextAnchor));
  EXPECT_EQ(host.preferenceWrites, 1);
  // The record written back must equal, byte for byte, the preferences record that was read.
  EXPECT_EQ(std::memcmp(host.written, host.preferences, kPrefsRecordSize), 0);
  EXPECT_EQ(host.syncFinishedCalls, 1);
  EXPECT_TRUE(host.messages.empty());
  // Bytes 2 and 3 of the preset record, read low byte first, give 225. The test at 727 reads the
  // same field as an int16_t.
  EXPECT_EQ(host.presetSeen[2] | (host.presetSeen[3] << 8), 225);
}

TEST_F(Session, ServerVerdictsOnTheFirstReply) {
  // completed and finishedCalls default to 1. Only the first two cases, where no answerable
  // message arrived, set both to 0.
  struct Case {
    const char* name;
    std::string reply;
    bool result;
    uint8_t finalState;
    const char* message;  // shown to the host, or null
    uint8_t completed = 1;
    int finishedCalls = 1;  // SyncFinished is not called for an abandoned session
  };
  // An empty reply ends the session in state 7 while the window keeps its
  // receiving text, so nothing is shown for it.
  const Case cases[] = {
      // Something came, but no SyncAgent message the session could answer.
      {"no SyncHdr", "<SyncAgent><SyncBody><Final/></SyncBody></SyncAgent>", false, 8, "Unknown Error", 0, 0},
      {"HTML page", "<html><body>Service unavailable</body></html>", false, 8, "Unknown Error", 0, 0},
      {"challenged", Reply(1, true, "<Chal><Meta><Type>auth-basic</Type></Meta></Chal>"), false, 6,
       "Not authenticated"},
      {"refused",
       ServerHeader(1) + "<SyncBody><Status><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd><Data>401</Data></Status>"
                         "<Final/></SyncBody></SyncAgent>",
       false, 6, "Not authenticated"},
      {"empty reply", "", false, 7, nullptr},
  };
  // One fixture serves every case, so the host's counters and messages are reset each time. The
  // old anchor is captured before the run it is compared against.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.messages.clear();
    host.syncFinishedCalls = 0;
    host.preferenceWrites = 0;
    const int32_t oldLast = notes.lastAnchor;
    // A new peer per case gives each run its own port and the one reply for that case.
    ScriptedPeer peer({c.reply});
    EXPECT_EQ(Synchronize(peer.port()), c.result);
    // In every case the client sends only its first package before the session ends.
    EXPECT_EQ(peer.received().size(), 1u);
    ExpectOutcome(c.finalState, c.completed);
    EXPECT_EQ(host.syncFinishedCalls, c.finishedCalls);
    if (c.message != nullptr) {
      ASSERT_FALSE(host.messages.empty());
      EXPECT_EQ(host.messages.back(), c.message);
    } else {
      EXPECT_TRUE(host.messages.empty());
    }
    if (c.result) {
      EXPECT_EQ(host.preferenceWrites, 1);
      EXPECT_EQ(Read(notes.lastAnchor), Read(notes.nextAnchor));
    } else {
      ExpectNothingWrittenBack(oldLast);
    }
  }
}

TEST_F(Session, RespUriCarriesLaterRequestsAndCredentialsStopOnceAccepted) {
  // The first reply has a RespURI and no Final, so exactly one more message follows. The second
  // reply ends the session.
  ScriptedPeer peer({Reply(1, false, "<RespURI>http://127.0.0.1/session/abc?x=1</RespURI>"), Reply(2, true)});
  ASSERT_TRUE(Synchronize(peer.port()));
  const auto received = peer.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].path, "/");
  // The address goes into the request line character for character.
  EXPECT_EQ(received[1].path, "http://127.0.0.1/session/abc?x=1");
  const std::string& second = received[1].body;
  // Credentials are not repeated once the server's Status has accepted the header.
  EXPECT_EQ(second.find("<Cred>"), std::string::npos);
  EXPECT_NE(second.find("<MsgID>2</MsgID>"), std::string::npos);
  // One "next message" alert per target, then the Status for the server's header.
  EXPECT_NE(second.find("<SyncBody><Alert><CmdID>5</CmdID><Data>222</Data></Alert>"
                        "<Alert><CmdID>6</CmdID><Data>222</Data></Alert>"
                        "<Status><CmdID>4</CmdID><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd><MsgRef>1</MsgRef>"
                        "<TargetRef>client</TargetRef><SourceRef>server</SourceRef><Data>200</Data></Status>"
                        "<Final></Final></SyncBody>"),
            std::string::npos)
      << second;
  // Content-Length still matches the body when the request goes to the RespURI address.
  EXPECT_EQ(received[1].contentLength, std::to_string(second.size()));
  ExpectOutcome(4, 1);
}

TEST_F(Session, AddressWithSchemeIsUsedAsItStands) {
  ScriptedPeer peer({Reply(1, true)});
  // Called directly rather than through Synchronize, because the address here has a scheme and a
  // path. The request line gets the path and query, and the Target LocURI gets the address
  // unchanged.
  host.SetPreferences(static_cast<int16_t>(peer.port()), "alice", "secret", "http://127.0.0.1/agent?u=1");
  ASSERT_TRUE(module.feature()->Synchronize(&host, &notes));
  const auto received = peer.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].path, "/agent?u=1");
  EXPECT_NE(received[0].body.find("<Target><LocURI>http://127.0.0.1/agent?u=1</LocURI></Target>"),
            std::string::npos);
}

// The peer repeats its last reply, so no reply ever carries Final. The client stops after its
// first message plus twenty more.
TEST_F(Session, ServerThatNeverSendsFinalIsLeftAfterTwentyMoreMessages) {
  ScriptedPeer peer({Reply(1, false)});
  const int32_t oldLast = notes.lastAnchor;
  EXPECT_FALSE(Synchronize(peer.port()));
  const auto received = peer.received();
  ASSERT_EQ(received.size(), 21u);
  // received[20] is the 21st request, which carries MsgID 21.
  EXPECT_NE(received[20].body.find("<MsgID>21</MsgID>"), std::string::npos);
  // The server never said it was done: the session failed.
  ExpectOutcome(8, 0);
  ASSERT_FALSE(host.messages.empty());
  EXPECT_EQ(host.messages.back(), "Unknown Error");
  ExpectNothingWrittenBack(oldLast);
  EXPECT_EQ(host.syncFinishedCalls, 0);
}

// Nothing listens on UnusedPort(), so the connection is refused before any package goes out.
TEST_F(Session, ConnectionRefusedEndsInState7) {
  const int32_t oldLast = notes.lastAnchor;
  EXPECT_FALSE(Synchronize(UnusedPort()));
  EXPECT_EQ(Read(notes.finalState), 7);
  EXPECT_EQ(Read(memo.finalState), 7);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], "Connection Not Available");
  // A session that never connected does not call SyncFinished.
  EXPECT_EQ(host.syncFinishedCalls, 0);
  ExpectNothingWrittenBack(oldLast);
}

TEST_F(Session, LowHandheldMemoryCutsALongReplyShort) {
  // With this little free memory, the client reads at most 4,096 bytes of a reply.
  host.freeMemory = 60000;
  // A long server message: the parts after the first 4,096 bytes are never read.
  const std::string padding(6000, 'x');
  // The 6,000-byte padding pushes the reply far past that limit, so <Final/> is never read.
  ScriptedPeer peer({ServerHeader(1) + "<SyncBody><Status><Cmd>Sync</Cmd><Data>" + padding +
                     "</Data></Status><Final/></SyncBody></SyncAgent>"});
  const int32_t oldLast = notes.lastAnchor;
  EXPECT_FALSE(Synchronize(peer.port()));
  EXPECT_EQ(peer.received().size(), 1u);
  ExpectOutcome(9, 1);
  ASSERT_FALSE(host.messages.empty());
  EXPECT_EQ(host.messages.back(), "Low Memory");
  ExpectNothingWrittenBack(oldLast);
}

TEST_F(Session, UnreadablePreferencesStopBeforeAnythingElse) {
  // Failing the very first host call means no other host call may follow, as otherCalls == 0
  // confirms. The port is never used.
  host.preferencesReadable = false;
  const int32_t oldLast = notes.lastAnchor;
  EXPECT_FALSE(Synchronize(UnusedPort()));
  EXPECT_EQ(host.otherCalls, 0);
  ExpectNothingWrittenBack(oldLast);
}

}  // namespace
