/*
 * Shared helpers for the server tests, which play a handheld against the service. Handheld
 * composes each SyncML message, posts it, remembers whether it has been accepted and follows the
 * reply's RespURI. The free functions build command text (Alert, Sync, Status, Map) and search
 * parsed replies. Answer and RunToFinal play the handheld's side through the remaining messages of
 * a session. ServerTest gives each test its own temporary data folder holding user alice with
 * password secret, plus an in-process SyncService. The usual order is SetUp, StartService, a Send
 * of an AlertCmd, further Sends or RunToFinal, and then Store to inspect what was kept.
 */
#include "server_peer.h"

#include "admin.h"
#include "address.h"
#include "base64.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace cvtest {

using cvserver::Element;
using cvserver::NameIs;

// mkdtemp fills in the XXXXXX inside pattern's own buffer. If it fails, the EXPECT reports the
// failure and the unfilled pattern is returned.
std::string MakeTempDir() {
  std::string pattern = ::testing::TempDir() + "cvserverXXXXXX";
  char* made = mkdtemp(pattern.data());
  EXPECT_NE(made, nullptr);
  return pattern;
}

// stderr is merged into output. The result is the exit code of a normal exit, and -1 otherwise.
int RunProgram(const std::string& args, std::string& output) {
  std::string command = std::string(CORVANE_BIN) + "/corvane-server " + args + " 2>&1";
  FILE* out = popen(command.c_str(), "r");
  output.clear();
  for (char buf[512]; out && fgets(buf, sizeof buf, out);) output += buf;
  int status = out ? pclose(out) : -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The first word is the verb and the rest are its arguments, run in-process. words must not be
// empty.
int Admin(const std::vector<std::string>& words) {
  return cvserver::RunAdminVerb(words[0], std::vector<std::string>(words.begin() + 1, words.end()));
}

Handheld::Handheld(const std::string& baseUrl, std::string user, std::string password,
                   std::string authType)
    : http_(baseUrl), baseUrl_(baseUrl), user_(std::move(user)),
      password_(std::move(password)), authType_(std::move(authType)) {}

// Cred is added only until a reply is accepted. For auth-basic, "user:password" is base64-encoded;
// any other type sends it as written, so "&" goes unescaped into the XML. Each call increments
// MsgID, even when the message is posted by other means. Every message ends with Final.
std::string Handheld::Compose(const std::string& commands) {
  std::string cred;
  if (!authenticated_ && !authType_.empty()) {
    std::string joined = user_ + ":" + password_;
    std::string data = NameIs(authType_, "auth-basic") ? cvserver::Base64Encode(joined) : joined;
    cred = "<Cred><Meta><Type>" + authType_ + "</Type></Meta><Data>" + data + "</Data></Cred>";
  }
  return "<SyncAgent><SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto>"
         "<SessionId>1765000000</SessionId><MsgID>" + std::to_string(++msgId_) +
         "</MsgID><Target><LocURI>" + baseUrl_ + "</LocURI></Target><Source><LocURI></LocURI>" +
         cred + "</Source><Meta><MaxMsgSize xmlns='syncml:metinf'>50000</MaxMsgSize></Meta>"
         "</SyncHdr><SyncBody>" + commands + "<Final></Final></SyncBody></SyncAgent>";
}

// lastStatus_ is 0 when no HTTP response came at all. On any status other than 200, an empty
// Element is returned, and HeaderStatus reads it as 0.
Element Handheld::Send(const std::string& commands) {
  std::string body = Compose(commands);
  auto res = http_.Post(path_, body, "application/vnd.syncml+xml");
  Element reply;
  lastStatus_ = res ? res->status : 0;
  if (!res || res->status != 200) return reply;
  std::string error;
  EXPECT_TRUE(cvserver::ParseMessage(res->body, reply, error)) << error << "\n" << res->body;
  // A header Status below 400 (200 or 212) stops Cred from being sent. After a 401, the next
  // message sends Cred again.
  if (HeaderStatus(reply) < 400) authenticated_ = true;
  std::string respUri = reply.Text("SyncHdr/RespURI");
  // Later posts go to the RespURI path, which is how the server ties them to the session.
  if (!respUri.empty()) path_ = respUri;
  return reply;
}

// The same address is used as Target and Source. Anchors are written in decimal, with negative
// values allowed.
std::string AlertCmd(int cmdId, int code, const std::string& address, long last, long next) {
  return "<Alert><CmdID>" + std::to_string(cmdId) + "</CmdID><Data>" + std::to_string(code) +
         "</Data><Item><Target><LocURI>" + address + "</LocURI></Target><Source><LocURI>" +
         address + "</LocURI></Source><Meta><Anchor xmlns='syncml:metinf'><Last>" +
         std::to_string(last) + "</Last><Next>" + std::to_string(next) +
         "</Next></Anchor></Meta></Item></Alert>";
}

std::string Alert222(int cmdId) {
  return "<Alert><CmdID>" + std::to_string(cmdId) + "</CmdID><Data>222</Data></Alert>";
}

// All records go inside one Add or Replace. Each item is addressed
// DBNAME:db;CRTR:memo;RECID:n;RECTYPE:DATA;, and its data is base64 so that binary content
// survives.
std::string SyncCmd(int cmdId, const std::string& command, const std::string& db,
                    const std::vector<ClientRecord>& records) {
  std::string out = "<Sync><" + command + "><CmdID>" + std::to_string(cmdId) +
                    "</CmdID><Meta><Type xmlns='syncml:metinf'>application/text</Type>"
                    "<Format>b64</Format></Meta>";
  for (const auto& r : records) {
    std::string address = "DBNAME:" + db + ";CRTR:memo;RECID:" + std::to_string(r.recid) +
                          ";RECTYPE:DATA;";
    out += "<Item><Target><LocURI>" + address + "</LocURI></Target><Source><LocURI>" + address +
           "</LocURI></Source><Data>" + cvserver::Base64Encode(r.data) + "</Data></Item>";
  }
  return out + "</" + command + "></Sync>";
}

std::string StatusCmd(int cmdId, const std::string& cmdRef, const std::string& cmd, int code) {
  return "<Status><CmdID>" + std::to_string(cmdId) + "</CmdID><CmdRef>" + cmdRef +
         "</CmdRef><Cmd>" + cmd + "</Cmd><MsgRef>1</MsgRef><Data>" + std::to_string(code) +
         "</Data></Status>";
}

// Each pair is written as a MapItem (target number, source number). Callers use -1 as the target
// for records the server has not numbered.
std::string MapCmd(int cmdId, const std::string& target, const std::string& source,
                   const std::vector<std::pair<long, long>>& items) {
  std::string out = "<Map><CmdID>" + std::to_string(cmdId) + "</CmdID><Target><LocURI>" + target +
                    "</LocURI></Target><Source><LocURI>" + source + "</LocURI></Source>";
  for (auto [t, s] : items)
    out += "<MapItem><Target><LocURI>" + std::to_string(t) + "</LocURI></Target><Source><LocURI>" +
           std::to_string(s) + "</LocURI></Source></MapItem>";
  return out + "</Map>";
}

namespace {
// Depth-first, in document order. It also searches inside matching elements, so nested matches are
// collected too.
void Collect(const Element& e, const std::string& name, std::vector<const Element*>& out) {
  for (const auto& c : e.children) {
    if (NameIs(c->name, name)) out.push_back(c.get());
    Collect(*c, name, out);
  }
}
}  // namespace

std::vector<const Element*> FindAll(const Element& root, const std::string& name) {
  std::vector<const Element*> out;
  Collect(root, name, out);
  return out;
}

// Uses the first Status whose Cmd is SyncHdr. Returns 0 when there is none, as with an empty
// reply.
int HeaderStatus(const Element& reply) {
  for (const Element* s : FindAll(reply, "Status"))
    if (s->Text("Cmd") == "SyncHdr") return std::atoi(s->Text("Data").c_str());
  return 0;
}

// Final counts only as a direct child of SyncBody.
bool HasFinal(const Element& reply) {
  const Element* body = reply.Child("SyncBody");
  return body && body->Child("Final");
}

// Builds the handheld's next message. It starts with Alert 222 unless the server has finished,
// then gives each server command that has a CmdID (other than Status and Alert) Status 200.
// Commands inside a Sync have the Sync's Target prefixed to their addresses. The reply must
// contain a SyncBody.
std::string Answer(const Element& reply, Handheld& h, long& nextRecid) {
  std::string out = HasFinal(reply) ? "" : Alert222(h.NextCmd());
  std::string copyMaps;
  const Element* body = reply.Child("SyncBody");
  for (const auto& cmd : body->children) {
    std::vector<const Element*> commands;
    if (NameIs(cmd->name, "Sync"))
      for (const auto& inner : cmd->children) commands.push_back(inner.get());
    else
      commands.push_back(cmd.get());
    std::string prefix = NameIs(cmd->name, "Sync") ? cmd->Text("Target/LocURI") + ";" : "";
    for (const Element* c : commands) {
      if (!c->Child("CmdID") || NameIs(c->name, "Status") || NameIs(c->name, "Alert")) continue;
      out += StatusCmd(h.NextCmd(), c->Text("CmdID"), c->name, 200);
      std::string target = prefix + c->Text("Item/Target/LocURI");
      std::string source = prefix + c->Text("Item/Source/LocURI");
      // An Add aimed at RECID:-1 is a new server record. It is answered with a Map that pairs -1
      // with the next handheld number, for example 500 and then 501.
      if (NameIs(c->name, "Add") && target.find("RECID:-1") != std::string::npos)
        out += MapCmd(h.NextCmd(), target, source, {{-1, nextRecid++}});
      // Numbers given out for Copy and Move are held back until an Add to a MAPS: target arrives.
      if (NameIs(c->name, "Copy") || NameIs(c->name, "Move"))
        copyMaps += "<MapItem><Target><LocURI>-1</LocURI></Target><Source><LocURI>" +
                    std::to_string(nextRecid++) + "</LocURI></Source></MapItem>";
      if (NameIs(c->name, "Add") && target.rfind("MAPS:", 0) == 0 && !copyMaps.empty()) {
        out += MapCmd(h.NextCmd(), target, source, {});
        // Inserting just before the closing "</Map>" places the held MapItems inside the empty
        // Map.
        out.insert(out.size() - std::string("</Map>").size(), copyMaps);
        copyMaps.clear();
      }
      // A Get is answered with Results whose data is "handheld " followed by the target,
      // base64-encoded.
      if (NameIs(c->name, "Get"))
        out += "<Results><CmdID>" + std::to_string(h.NextCmd()) + "</CmdID><MsgRef>1</MsgRef>"
               "<Item><Target><LocURI>" + target + "</LocURI></Target><Source><LocURI>" + target +
               "</LocURI></Source><Data>" + cvserver::Base64Encode("handheld " + target) +
               "</Data></Item></Results>";
    }
  }
  return out;
}

// Returns how many messages were sent. It stops at Final, at an HTTP status other than 200, or
// after 25 messages. latest keeps the newest reply alive so that reply never points at a destroyed
// Element.
int RunToFinal(const Element& first, Handheld& h, long& nextRecid) {
  int sent = 0;
  const Element* reply = &first;
  Element latest;
  while (!HasFinal(*reply) && sent < 25) {
    latest = h.Send(Answer(*reply, h, nextRecid));
    reply = &latest;
    ++sent;
    if (h.lastHttpStatus() != 200) break;
  }
  return sent;
}

void ServerTest::SetUp() {
  dir_ = MakeTempDir();
  // Every ServerTest starts with user alice and password secret in its own folder.
  ASSERT_EQ(Admin({"user", "add", dir_, "alice", "secret"}), 0);
}

void ServerTest::TearDown() {
  // The service is destroyed before its folder is removed.
  service_.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void ServerTest::StartService(size_t maxMessage, size_t maxBody) {
  cvserver::ServiceConfig config;
  config.maxMessageBytes = maxMessage;
  config.maxBodyBytes = maxBody;
  StartService(config);
}

// dataDir is always replaced with the fixture's folder. Binding port 0 lets the system choose a
// free port, and a positive return is the bound port.
void ServerTest::StartService(cvserver::ServiceConfig config) {
  config.dataDir = dir_;
  service_ = std::make_unique<cvserver::SyncService>(config);
  ASSERT_GT(service_->Bind("127.0.0.1", 0), 0);
  service_->Start();
}

// Loads a new snapshot on each call. Tests call it again after later syncs to see the changes.
cvserver::UserStore ServerTest::Store(const std::string& user) {
  cvserver::UserStore store(dir_, user);
  std::string error;
  EXPECT_TRUE(store.Load(error)) << error;
  return store;
}

}  // namespace cvtest
