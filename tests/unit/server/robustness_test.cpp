// Well-formed but hostile messages: the texts of a rich client message are
// replaced at random by awkward values; the service must answer each one
// cleanly and keep its data readable.
#include "server_peer.h"

#include <random>

namespace cvtest {
namespace {

using cvserver::Element;

// Builds one message that mixes many kinds of command: Alert 222, a 201 alert for AddressDB, a
// Replace sync, two Maps, Statuses, Results and a DevInf Put. Because of this, random mutations
// reach many different handlers. Each call uses nine command IDs from h.
std::string RichMessage(Handheld& h) {
  std::string results = "<Results><CmdID>" + std::to_string(h.NextCmd()) +
                        "</CmdID><MsgRef>1</MsgRef><Item><Target><LocURI>DBNAME:MemoDB;RECID:5;"
                        "</LocURI></Target><Source><LocURI>DBNAME:MemoDB;RECID:5;</LocURI></Source>"
                        "<Data>aGk=</Data></Item></Results>";
  return Alert222(h.NextCmd()) +
         AlertCmd(h.NextCmd(), 201, "DBNAME:AddressDB;", 7, 8) +
         SyncCmd(h.NextCmd(), "Replace", "MemoDB.pdb", {{3, "three"}, {4, "four"}}) +
         MapCmd(h.NextCmd(), "DBNAME:MemoDB;RECID:-1", "DBNAME:MemoDB;GUID:1", {{-1, 9}}) +
         MapCmd(h.NextCmd(), "MAPS:4", "MAPS:4", {{-1, 10}, {-1, 11}}) +
         StatusCmd(h.NextCmd(), "3", "Add", 200) + StatusCmd(h.NextCmd(), "4", "Get", 200) +
         results +
         "<Put><CmdID>" + std::to_string(h.NextCmd()) + "</CmdID><Item><Data><DevInf "
         "xmlns='syncml:devinf'><DevId>X</DevId></DevInf></Data></Item></Put>";
}

class RobustnessTest : public ServerTest {};

TEST_F(RobustnessTest, AwkwardValuesAreAnsweredCleanly) {
  StartService();
  // The queued add and get give the session server-side commands for the mutated replies to run
  // into.
  ASSERT_EQ(Admin({"queue", dir_, "alice", "add", "MemoDB", "x"}), 0);
  ASSERT_EQ(Admin({"queue", dir_, "alice", "get", "MemoDB", "5"}), 0);
  const std::string awkward[] = {"",        "-1",          "0",      "99999999999999999999",
                                 "GUID:",   "DBNAME:;",    "MAPS:4", std::string(300, 'A'),
                                 "\xff\xfe", "RECID:-9999", "b64",    "DBNAME:../../x;RECID:1",
                                 " 7",      "SyncHdr"};
  // A fixed seed makes all 40 rounds repeat identically. SCOPED_TRACE shows the exact body of any
  // round that fails.
  std::mt19937 random(20261212);
  for (int round = 0; round < 40; ++round) {
    Handheld h(service_->baseUrl(), "alice", "secret");
    h.Send(AlertCmd(h.NextCmd(), 200, "DBNAME:MemoDB;", 0, 1000));
    std::string body = RichMessage(h), mutated;
    // After each '>' that has a later '<', one time in four an awkward value is inserted and the
    // text up to that '<' is dropped. For example, "<CmdID>7</CmdID>" can become
    // "<CmdID>-1</CmdID>", and between "></" tags a value is added where there was none.
    for (size_t i = 0; i < body.size(); ++i) {
      mutated += body[i];
      size_t next = body.find('<', i);
      if (body[i] != '>' || next == std::string::npos || random() % 4 != 0) continue;
      mutated += awkward[random() % std::size(awkward)];
      // Setting i to next - 1 lets the loop's ++i land on the '<', so the closing tag is still
      // copied.
      i = next - 1;  // the original text is dropped
    }
    SCOPED_TRACE(mutated);
    Element reply = h.Send(mutated);
    ASSERT_EQ(h.lastHttpStatus(), 200);
    // Every mutated message must still be accepted at the header level with Status 200.
    EXPECT_EQ(HeaderStatus(reply), 200);
  }
  auto store = Store();  // still loads
  EXPECT_NE(store.Find("MemoDB"), nullptr);
  Handheld after(service_->baseUrl(), "alice", "secret");
  // A fresh session must still authenticate with 212, showing the stored user data survived the
  // rounds.
  EXPECT_EQ(HeaderStatus(after.Send(AlertCmd(after.NextCmd(), 200, "DBNAME:MemoDB;", 0, 1))), 212);
}

}  // namespace
}  // namespace cvtest
