// The dispatcher fed real message bytes through the parser.
#include <gtest/gtest.h>

#include <string>

#include "agent_fixture.h"
#include "syncml/dispatcher.h"
#include "xml/xml_parser.h"

namespace {

// Routes every parsed element to DispatchElementEvent. The status-map file is removed first so
// that statuses appended by an earlier test cannot appear in this one.
class Dispatcher : public AgentFixture {
 protected:
  void SetUp() override {
    AgentFixture::SetUp();
    session->reader.deliver = DispatchElementEvent;
    LocalDelete(kStatusMapFile);
  }
  void TearDown() override {
    // The parser is released before the fixture frees the session's trees.
    XmlReleaseParser(&session->reader);
    AgentFixture::TearDown();
  }
  // Returns what XmlParseChunk reports for the chunk: 1 when it was taken, -1 when the message is
  // invalid.
  int Feed(const std::string& message) {
    return XmlParseChunk(message.data(), static_cast<uint32_t>(message.size()), &session->reader, session);
  }
  // The header's Status is the status holder's first child; an empty string means no Status was
  // made.
  std::string HeaderStatus() {
    return session->statusList != nullptr && session->statusList->firstChild != nullptr
               ? Serialize(session->statusList->firstChild)
               : std::string();
  }
};

// The closing SyncHdr tag is left off so that tests can add Chal or RespURI inside the header.
const std::string kHeader =
    "<SyncHdr><VerDTD>1.1</VerDTD><SessionID>9</SessionID><MsgID>5</MsgID>"
    "<Target><LocURI>client</LocURI></Target><Source><LocURI>http://server/</LocURI></Source>";

TEST_F(Dispatcher, HeaderStartsTheReplyAndIsAnsweredWith200) {
  session->state = kStateReceiving;
  session->cmdId = 3;
  // cmdId is preset to 3, so the header's Status takes CmdID 4. MsgRef echoes the server's MsgID
  // 5, and TargetRef and SourceRef echo the header's Target and Source.
  ASSERT_EQ(Feed("<SyncAgent>" + kHeader + "</SyncHdr><SyncBody></SyncBody></SyncAgent>"), 1);
  EXPECT_EQ(session->state, kStateAuthenticated);
  EXPECT_EQ(session->authenticated, 1);
  EXPECT_EQ(session->serverMsgId, 5);
  EXPECT_EQ(session->finalReceived, 0);
  ASSERT_NE(session->responseRoot, nullptr);
  ASSERT_NE(session->responseBody, nullptr);
  // The body names the status-map file, so statuses gathered there become part of the reply body.
  EXPECT_STREQ(session->responseBody->contentFile, kStatusMapFile);
  EXPECT_EQ(HeaderStatus(),
            "<Status><CmdID>4</CmdID><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd><MsgRef>5</MsgRef>"
            "<TargetRef>client</TargetRef><SourceRef>http://server/</SourceRef><Data>200</Data></Status>");
  EXPECT_EQ(session->statusCmd, nullptr);
  EXPECT_EQ(session->contextDepth, 0);
}

TEST_F(Dispatcher, AuthenticationOutcomes) {
  struct Case {
    const char* name;
    std::string message;
    uint8_t state;
    uint8_t authenticated;
  };
  // Only a Status whose Cmd, seen before its Data, names SyncHdr decides authentication; 401 and
  // 400 refuse it. Element names match in any letter case, and a Chal also refuses. A failed Sync,
  // or Data that arrives before Cmd, leaves the session authenticated.
  const Case cases[] = {
      {"refused", "<SyncAgent>" + kHeader + "</SyncHdr><SyncBody><Status><CmdID>1</CmdID><Cmd>SyncHdr</Cmd>"
                  "<Data>401</Data></Status><Final/></SyncBody></SyncAgent>", kStateNotAuthenticated, 0},
      {"lower case", "<syncagent><synchdr><MsgID>2</MsgID></synchdr><syncbody><status><cmd>synchdr</cmd>"
                     "<data>400</data></status></syncbody></syncagent>", kStateNotAuthenticated, 0},
      {"challenged", "<SyncAgent>" + kHeader + "<Chal><Meta><Type>auth-basic</Type></Meta></Chal></SyncHdr>"
                     "<SyncBody><Final/></SyncBody></SyncAgent>", kStateNotAuthenticated, 0},
      {"other command failed", "<SyncAgent>" + kHeader + "</SyncHdr><SyncBody><Status><Cmd>Sync</Cmd>"
                               "<Data>500</Data></Status></SyncBody></SyncAgent>", kStateAuthenticated, 1},
      {"header accepted", "<SyncAgent>" + kHeader + "</SyncHdr><SyncBody><Status><Cmd>SyncHdr</Cmd>"
                          "<Data>212</Data></Status></SyncBody></SyncAgent>", kStateAuthenticated, 1},
      {"data before cmd", "<SyncAgent>" + kHeader + "</SyncHdr><SyncBody><Status><Data>401</Data>"
                          "<Cmd>SyncHdr</Cmd></Status></SyncBody></SyncAgent>", kStateAuthenticated, 1},
  };
  for (const Case& c : cases) {
    session->state = kStateReceiving;
    session->authenticated = 0;
    EXPECT_EQ(Feed(c.message), 1) << c.name;
    EXPECT_EQ(session->state, c.state) << c.name;
    EXPECT_EQ(session->authenticated, c.authenticated) << c.name;
  }
}

TEST_F(Dispatcher, FinalAndExecCloseThePackage) {
  // Either form of Final, or an Exec, marks the package as complete.
  for (const char* body : {"<Final/>", "<Final></Final>", "<Exec><CmdID>2</CmdID></Exec>"}) {
    session->finalReceived = 0;
    ASSERT_EQ(Feed("<SyncAgent>" + kHeader + "</SyncHdr><SyncBody>" + body + "</SyncBody></SyncAgent>"), 1);
    EXPECT_EQ(session->finalReceived, 1) << body;
  }
}

TEST_F(Dispatcher, RespUriBecomesTheRequestTarget) {
  // The RespURI text becomes the request target whole, and a later one replaces an earlier one,
  // relative or not.
  ASSERT_EQ(Feed("<SyncAgent>" + kHeader + "<RespURI>http://server/s?id=42</RespURI></SyncHdr></SyncAgent>"), 1);
  EXPECT_STREQ(session->connection.requestTarget, "http://server/s?id=42");
  ASSERT_EQ(Feed("<SyncAgent>" + kHeader + "<RespURI>/next</RespURI></SyncHdr></SyncAgent>"), 1);
  EXPECT_STREQ(session->connection.requestTarget, "/next");
}

TEST_F(Dispatcher, ServerMessageSplitIntoPiecesGivesTheSameReply) {
  const std::string message = "<SyncAgent>" + kHeader + "</SyncHdr><SyncBody><Final/></SyncBody></SyncAgent>";
  // The message is fed seven bytes at a time, so the parser must keep its state across calls and
  // reach the same result as one whole feed.
  for (size_t i = 0; i < message.size(); i += 7) ASSERT_EQ(Feed(message.substr(i, 7)), 1);
  EXPECT_EQ(session->state, kStateAuthenticated);
  EXPECT_EQ(session->finalReceived, 1);
  EXPECT_NE(HeaderStatus().find("<TargetRef>client</TargetRef>"), std::string::npos);
}

// Builds depth nested copies of one element, opened in order and closed in reverse: depth 2 gives
// <a><a></a></a>.
std::string Nested(const char* element, int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += std::string("<") + element + ">";
    close = std::string("</") + element + ">" + close;
  }
  return open + close;
}

TEST_F(Dispatcher, TooManyOpenTrackedElementsRejectTheMessage) {
  // Nineteen open tracked elements fit (SyncHdr plus eighteen Status).
  ASSERT_EQ(Feed("<SyncAgent><SyncHdr>" + Nested("Status", 18) + "</SyncHdr></SyncAgent>"), 1);
  EXPECT_EQ(session->replyRejected, 0);
  EXPECT_EQ(session->contextDepth, 0);

  // A twentieth is refused, and nothing after it is handled.
  session->finalReceived = 0;
  // The twentieth tracked element sets replyRejected and stops handling, so the Final that follows
  // never sets finalReceived. The depth stays within the stack.
  Feed("<SyncAgent><SyncHdr>" + Nested("Status", 19) + "</SyncHdr><SyncBody><Final/></SyncBody></SyncAgent>");
  EXPECT_EQ(session->replyRejected, 1);
  EXPECT_EQ(session->finalReceived, 0);
  EXPECT_LE(session->contextDepth, kContextSlots - 1);

  // Deep nesting of every kind never writes past the stack.
  session->replyRejected = 0;
  // The parser is released and set up again, so the next message starts from a clean parser state
  // after the rejection.
  XmlReleaseParser(&session->reader);
  session->reader.deliver = DispatchElementEvent;
  // Five hundred nested Add elements must be refused without the tracked depth ever passing the
  // last slot.
  Feed("<SyncAgent>" + Nested("Add", 500) + "</SyncAgent>");
  EXPECT_EQ(session->replyRejected, 1);
  EXPECT_LE(session->contextDepth, kContextSlots - 1);
}

TEST_F(Dispatcher, LaterCommandStatusesGoToTheStatusMapFileInOrder) {
  // Only the header is fed, which begins a reply for the commands to be answered into.
  ASSERT_EQ(Feed("<SyncAgent>" + kHeader + "</SyncHdr>"), 1);
  // What a command handler does for a server Add with one item, then one without.
  auto command = [&](const char* name, int32_t cmdId, bool withItem, uint16_t status) {
    TrackCommand({name, nullptr, nullptr, 0, session, true});
    std::string id = std::to_string(cmdId);
    TrackCommand({"CmdID", nullptr, id.c_str(), static_cast<int32_t>(id.size()), session, false});
    if (withItem) TrackCommand({"Item", nullptr, nullptr, 0, session, false});
    session->cmdStatus = status;
    TrackCommand({name, nullptr, nullptr, 0, session, false});
  };
  command("Add", 7, true, 201);
  command("Delete", 8, false, 211);
  // The header's Status took CmdID 1, so the written statuses are numbered 2, 3 and 4. The Add
  // given status 0 writes nothing and uses up no number.
  command("Add", 9, true, 0);  // 0: no Status is sent
  command("Get", 10, false, 0);  // a Get without an Item read nothing: 400
  // The header's addresses are not the Delete's.
  EXPECT_EQ(ReadLocal(kStatusMapFile),
            "<Status><CmdID>2</CmdID><CmdRef>7</CmdRef><Cmd>Add</Cmd><MsgRef>5</MsgRef><Data>201</Data></Status>"
            "<Status><CmdID>3</CmdID><CmdRef>8</CmdRef><Cmd>Delete</Cmd><MsgRef>5</MsgRef><Data>211</Data></Status>"
            "<Status><CmdID>4</CmdID><CmdRef>10</CmdRef><Cmd>Get</Cmd><MsgRef>5</MsgRef><Data>400</Data></Status>");
  // Closing each command clears the tracked command name and the item flag.
  EXPECT_EQ(session->statusCmd, nullptr);
  EXPECT_EQ(session->itemSeen, 0);
}

TEST_F(Dispatcher, CommandOutsideAnyReplyIsNotAnswered) {
  session->cmdStatus = 200;
  // With no reply begun, a closed command creates no status holder and writes nothing to the
  // status-map file.
  TrackCommand({"Add", nullptr, nullptr, 0, session, true});
  TrackCommand({"Add", nullptr, nullptr, 0, session, false});
  EXPECT_EQ(session->statusList, nullptr);
  EXPECT_EQ(ReadLocal(kStatusMapFile), "");
}

TEST_F(Dispatcher, InvalidMessageStopsTheParser) {
  // An attribute on MsgID is refused, and so is an end tag that does not match the open element.
  EXPECT_EQ(Feed("<SyncAgent><SyncHdr><MsgID a='1'>3</MsgID>"), -1);
  EXPECT_EQ(Feed("<SyncAgent></SyncHdr>"), -1);
}

}  // namespace
