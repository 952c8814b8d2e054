// The composer's output, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "agent_fixture.h"
#include "syncml/composer.h"

namespace {

using Composer = AgentFixture;

// The header Source sent while unauthenticated under auth-clear: an empty LocURI plus a Cred
// carrying the type and the fixture's user:password pair.
const std::string kCredentialSource =
    "<Source><LocURI></LocURI><Cred><Meta><Type>auth-clear</Type></Meta><Data>alice:secret</Data></Cred></Source>";

// Builds the expected SyncHdr. The session id and target URL come from the fixture, and only
// MsgID, Source and MaxMsgSize vary between tests.
std::string Header(int msgId, const std::string& source, const char* maxMsgSize = "50000") {
  return "<SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto><SessionId>1234567</SessionId><MsgID>" +
         std::to_string(msgId) + "</MsgID><Target><LocURI>http://example.test/sync</LocURI></Target>" + source +
         "<Meta><MaxMsgSize xmlns='syncml:metinf'>" + maxMsgSize + "</MaxMsgSize></Meta></SyncHdr>";
}

// An Alert whose Target and Source both name the same address, with anchors already given as text.
std::string Alert(int cmdId, int code, const std::string& address, const char* last, const char* next) {
  return "<Alert><CmdID>" + std::to_string(cmdId) + "</CmdID><Data>" + std::to_string(code) +
         "</Data><Item><Target><LocURI>" + address + "</LocURI></Target><Source><LocURI>" + address +
         "</LocURI></Source><Meta><Anchor xmlns='syncml:metinf'><Last>" + last + "</Last><Next>" + next +
         "</Next></Anchor></Meta></Item></Alert>";
}

std::string Ext(const char* name, const char* value) {
  return std::string("<Ext><XNam>") + name + "</XNam><XVal>" + value + "</XVal></Ext>";
}

// Notes is first in the list and has an application id, so its address is
// "APPID:1001;DBNAME:Notes;", while Memo has only "DBNAME:Memo;". Anchors are sent less
// kEpochDifference: kEpochDifference+5 gives 5 and kEpochDifference+1000 gives 1000, while a zero
// anchor stays 0.
TEST_F(Composer, FirstPackageByteForByte) {
  SyncTarget memo = MakeTarget(nullptr, const_cast<char*>("Memo"), 201, kEpochDifference + 5, 0);
  SyncTarget notes = MakeTarget("1001", "Notes", 200, 0, kEpochDifference + 1000);
  notes.next = &memo;
  session->targets = &notes;
  // The preset counters show that the first package restarts numbering: the header takes MsgID 1,
  // the Alerts take CmdID 1 and 2, and the Put takes 3.
  session->msgId = 77;
  session->cmdId = 500;

  XmlNode* package = ComposeInitialPackage(session);
  const std::string expected =
      "<SyncAgent>" + Header(1, kCredentialSource) + "<SyncBody>" +
      Alert(1, 200, "APPID:1001;DBNAME:Notes;", "0", "1000") + Alert(2, 201, "DBNAME:Memo;", "5", "0") +
      "<Put><CmdID>3</CmdID><Meta><Type xmlns='syncml:metinf'>application/vnd.syncml-devinf+xml</Type></Meta>"
      "<Item><Source><LocURI></LocURI></Source><Data><DevInf xmlns='syncml:devinf'><SwV>4.1</SwV>"
      "<DevId>DEV-1</DevId>" +
      Ext("FreeMem", "123456") + Ext("ScreenWidth", "160") + Ext("ScreenHeight", "160") +
      Ext("ScreenDepth", "8") + Ext("OSName", "PalmOS") + Ext("Language", "enu") + Ext("Charset", "ISO-8859-1") +
      Ext("TimeZone", "+0100") + Ext("SyncChannel", "cradle") + Ext("Endianness", "big") +
      "</DevInf></Data></Item></Put><Final></Final></SyncBody></SyncAgent>";
  const std::string written = Serialize(package);
  EXPECT_EQ(written, expected);
  // The length reported for the tree must equal the serialized byte count, or size checks made
  // before writing would disagree with the bytes written.
  EXPECT_EQ(XmlEncodedLength(package), static_cast<int32_t>(expected.size()));
  // The device info from the host is released exactly once while the package is composed.
  EXPECT_EQ(host.deviceInfoReleases, 1);
  EXPECT_EQ(session->msgId, 1);
  EXPECT_EQ(session->cmdId, 3);
  XmlFreeTree(package);
}

// The Cred appears only when not authenticated and a type is set. An unrecognised type still sends
// its Type, but with empty Data. Each ComposeHeader call advances msgId, so the expected MsgID
// counts up.
TEST_F(Composer, HeaderCarriesCredentialsOnlyUntilAuthenticated) {
  struct Case {
    uint8_t authenticated;
    const char* authType;
    std::string source;
  };
  const Case cases[] = {
      {0, "auth-clear", kCredentialSource},
      {1, "auth-clear", "<Source><LocURI></LocURI></Source>"},
      {0, nullptr, "<Source><LocURI></LocURI></Source>"},
      {0, "auth-other", "<Source><LocURI></LocURI><Cred><Meta><Type>auth-other</Type></Meta><Data></Data></Cred></Source>"},
  };
  int msgId = 0;
  for (const Case& c : cases) {
    session->authenticated = c.authenticated;
    MemFree(session->authType);
    session->authType = TextDuplicate(c.authType);
    XmlNode* header = ComposeHeader(session);
    EXPECT_EQ(Serialize(header), Header(++msgId, c.source));
    XmlFreeTree(header);
  }
}

// Each expected value is free memory divided by 20 and truncated: 1000000 gives 50000, 19 gives 0,
// 20 gives 1, and 0xFFFFFFFF gives 214748364.
TEST_F(Composer, MaxMsgSizeIsAFifthOfATenthOfFreeMemory) {
  session->authenticated = 1;
  const std::pair<uint32_t, const char*> cases[] = {{1000000, "50000"}, {19, "0"}, {20, "1"}, {0xFFFFFFFFu, "214748364"}};
  for (const auto& [freeMemory, expected] : cases) {
    host.freeMemory = freeMemory;
    // Resetting msgId keeps every header at MsgID 1, so only MaxMsgSize differs between cases.
    session->msgId = 0;
    XmlNode* header = ComposeHeader(session);
    EXPECT_EQ(Serialize(header), Header(1, "<Source><LocURI></LocURI></Source>", expected));
    XmlFreeTree(header);
  }
}

TEST_F(Composer, MessageNumbersWrapAfter255) {
  session->authenticated = 1;
  session->msgId = 254;
  // The message number wraps from 255 to 0.
  for (int expected : {255, 0, 1}) {
    XmlNode* header = ComposeHeader(session);
    EXPECT_EQ(session->msgId, expected);
    XmlFreeTree(header);
  }
  // The command number wraps from 65535 to 0, and an Alert with no addresses and zero anchors has
  // no Item at all.
  session->cmdId = 65535;
  XmlNode* alert = ComposeAlert(session, 222, nullptr, nullptr, 0, 0);
  EXPECT_EQ(Serialize(alert), "<Alert><CmdID>0</CmdID><Data>222</Data></Alert>");
  XmlFreeTree(alert);
}

TEST_F(Composer, AlertAnchorsAndAddresses) {
  struct Case {
    const char* source;
    const char* target;
    int32_t last;
    int32_t next;
    std::string expected;
  };
  const Case cases[] = {
      {"S", "T", 0, 0,
       "<Alert><CmdID>1</CmdID><Data>206</Data><Item><Target><LocURI>T</LocURI></Target><Source><LocURI>S</LocURI>"
       "</Source><Meta><Anchor xmlns='syncml:metinf'><Last>0</Last><Next>0</Next></Anchor></Meta></Item></Alert>"},
      {nullptr, "T", 1, 2,
       "<Alert><CmdID>2</CmdID><Data>206</Data><Item><Target><LocURI>T</LocURI></Target><Meta><Anchor "
       "xmlns='syncml:metinf'><Last>-2082844799</Last><Next>-2082844798</Next></Anchor></Meta></Item></Alert>"},
      {"S", nullptr, static_cast<int32_t>(kEpochDifference + 42), 0,
       "<Alert><CmdID>3</CmdID><Data>206</Data><Item><Source><LocURI>S</LocURI></Source><Meta><Anchor "
       "xmlns='syncml:metinf'><Last>42</Last><Next>0</Next></Anchor></Meta></Item></Alert>"},
  };
  // With cmdId zeroed by the fixture, the three Alerts take CmdID 1, 2 and 3. A null address
  // leaves out its Target or Source element. A nonzero anchor is reduced by kEpochDifference, so 1
  // becomes -2082844799.
  for (const Case& c : cases) {
    XmlNode* alert = ComposeAlert(session, 206, c.source, c.target, c.last, c.next);
    EXPECT_EQ(Serialize(alert), c.expected);
    XmlFreeTree(alert);
  }
}

TEST_F(Composer, DeviceInfoKeepsItsLanguageInsideItsField) {
  // With all four bytes filled and no terminator, the written language must stop at "eng" and not
  // run past the field.
  std::memcpy(host.device.language, "engX", 4);  // full field, no terminator
  XmlNode* data = ComposeDeviceInfo();
  const std::string text = Serialize(data);
  EXPECT_NE(text.find(Ext("Language", "eng")), std::string::npos) << text;
  XmlFreeTree(data);
}

TEST_F(Composer, ReplyPackageNeedsAServerHeader) {
  // With no reply begun there is no server header to answer, so nothing is composed and the
  // session is marked as sending statuses only.
  EXPECT_EQ(ComposeReplyPackage(session), nullptr);
  EXPECT_EQ(session->statusOnly, 1);
}

// A reply begun as the header handler begins it, with the header's Status.
void BeginReply(SyncSession* session) {
  session->responseRoot = XmlNewElement("SyncAgent", nullptr, nullptr);
  session->responseBody = XmlNewElement("SyncBody", nullptr, nullptr);
  // The status and results holders are nameless nodes whose children are later moved into the
  // reply; the header's Status goes in as the first child.
  session->statusList = XmlNewElement(nullptr, nullptr, nullptr);
  session->resultsList = XmlNewElement(nullptr, nullptr, nullptr);
  XmlNode* status = XmlAddElement("Status", nullptr, nullptr, session->statusList);
  XmlAddElement("Data", "200", nullptr, status);
}

TEST_F(Composer, ReplyAsksForTheNextMessageOncePerTargetUntilFinal) {
  SyncTarget c = MakeTarget(nullptr, "C", 100, 0, 0);
  SyncTarget b = MakeTarget(nullptr, "B", 100, 0, 0);
  SyncTarget a = MakeTarget(nullptr, "A", 100, 0, 0);
  a.next = &b;
  b.next = &c;
  session->targets = &a;
  session->authenticated = 1;
  session->msgId = 1;
  session->cmdId = 4;
  BeginReply(session);
  // finalReceived is still 0, so each of the three targets gets one Alert 222 asking for the next
  // message. CmdIDs continue from 4 as 5, 6 and 7, and the header's MsgID moves from 1 to 2.
  XmlNode* reply = ComposeReplyPackage(session);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(Serialize(reply), "<SyncAgent>" + Header(2, "<Source><LocURI></LocURI></Source>") +
                                  "<SyncBody><Alert><CmdID>5</CmdID><Data>222</Data></Alert>"
                                  "<Alert><CmdID>6</CmdID><Data>222</Data></Alert>"
                                  "<Alert><CmdID>7</CmdID><Data>222</Data></Alert>"
                                  "<Status><Data>200</Data></Status><Final></Final></SyncBody></SyncAgent>");
  EXPECT_EQ(session->statusOnly, 1);
  // The header's Status was moved out of the holder into the reply body.
  EXPECT_EQ(session->statusList->firstChild, nullptr);
  XmlFreeTree(reply);
  // The reply tree has just been freed, so these fields are cleared to keep TearDown from freeing
  // it a second time.
  session->responseRoot = session->responseBody = nullptr;
}

TEST_F(Composer, ReplyWithOnlyTheHeaderStatusIsDropped) {
  SyncTarget a = MakeTarget(nullptr, "A", 100, 0, 0);
  session->targets = &a;
  // finalReceived suppresses the 222 Alerts, which leaves only the header's Status. That reply is
  // discarded, and the root, body and header are reset.
  session->finalReceived = 1;
  BeginReply(session);
  EXPECT_EQ(ComposeReplyPackage(session), nullptr);
  EXPECT_EQ(session->responseRoot, nullptr);
  EXPECT_EQ(session->responseBody, nullptr);
  EXPECT_EQ(session->responseHeader, nullptr);
}

TEST_F(Composer, ResultsMakeAReplyThatExpectsAnAnswer) {
  session->finalReceived = 1;
  session->authenticated = 1;
  BeginReply(session);
  XmlAddElement("Results", nullptr, nullptr, session->resultsList);
  // A Results element means the server has more to answer, so statusOnly becomes 0. Statuses come
  // before Results, and both come before Final.
  XmlNode* reply = ComposeReplyPackage(session);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(session->statusOnly, 0);
  const std::string text = Serialize(reply);
  EXPECT_NE(text.find("<Status><Data>200</Data></Status><Results></Results><Final></Final></SyncBody>"),
            std::string::npos)
      << text;
  XmlFreeTree(reply);
  session->responseRoot = session->responseBody = nullptr;
}

}  // namespace
