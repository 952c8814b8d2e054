#include "conversation.h"

#include "address.h"
#include "alerts.h"
#include "catalog.h"
#include "client_input.h"
#include "sync_intake.h"
#include "message_context.h"
#include "reply.h"
#include "server_changes.h"
#include "user_store.h"

#include <ctime>
#include <initializer_list>
#include <optional>

namespace cvserver {

namespace {

// The reply's root, header and body; the header answers the client's header.
struct ReplyFrame {
  Element root;
  Element* body = nullptr;
};

ReplyFrame StartReply(const Element& header, int msgId, const std::string& respUri) {
  ReplyFrame f;
  f.root.name = "SyncAgent";
  const Element* hdr = &header;
  Element& h = f.root.Add("SyncHdr");
  h.Add("VerDTD", "1.1");
  h.Add("VerProto", "SyncML/1.1");
  h.Add("SessionID", hdr->Text("SessionId"));
  h.Add("MsgID", std::to_string(msgId));
  AddLocation(h, "Target", hdr->Text("Source/LocURI"));
  AddLocation(h, "Source", hdr->Text("Target/LocURI"));
  if (!respUri.empty()) h.Add("RespURI", respUri);
  f.body = &f.root.Add("SyncBody");
  return f;
}

Element& AddHeaderStatus(Element& body, int cmdId, const Element& header, int code) {
  const Element* hdr = &header;
  Element& s = AddStatus(body, cmdId, hdr->Text("MsgID"), "0", "SyncHdr", code);
  s.AddBeforeLast("TargetRef", hdr->Text("Target/LocURI"));
  s.AddBeforeLast("SourceRef", hdr->Text("Source/LocURI"));
  return s;
}

size_t MessageBudget(const Element& header, const ServiceConfig& config) {
  auto clientMax = LeadingNumber(header.Text("Meta/MaxMsgSize")).value_or(0);
  if (clientMax > 0 && static_cast<size_t>(clientMax) < config.maxMessageBytes)
    return static_cast<size_t>(clientMax);
  return config.maxMessageBytes;
}

// Answers the message held beyond what was taken as they arrived, in order
// after those.
void TakeLeftAnswers(const Element& clientBody, ClientAnswers& answers) {
  for (const auto& c : clientBody.children) {
    if (NameIs(c->name, "Status")) answers.statuses.push_back(ClientStatus::From(*c));
    if (NameIs(c->name, "Map")) answers.maps.push_back(ClientMap::From(*c));
  }
}

// What is left after the records: Results of the server's Gets and device
// information.
void ReadResultsAndDevice(MessageContext& ctx, const Element& clientBody) {
  for (const auto& c : clientBody.children) {
    if (NameIs(c->name, "Results")) {
      ApplyClientResults(ctx, *c);
    } else if (NameIs(c->name, "Put")) {
      ctx.Log("device " + c->Text("Item/Data/DevInf/DevId") + ", software " +
              c->Text("Item/Data/DevInf/SwV"));
      AddStatus(ctx.body, ctx.session.NextCmdId(), ctx.msgRef, c->Text("CmdID"), "Put", 200);
    }
  }
}

// A handheld answers at most what one reply pushed: a few tens of thousands.
constexpr size_t kMostTakenAnswers = 200000;

bool Under(const std::vector<Element*>& open, std::initializer_list<const char*> path) {
  if (open.size() != path.size() + 1) return false;
  size_t i = 1;
  for (const char* name : path)
    if (!NameIs(open[i++]->name, name)) return false;
  return true;
}

}  // namespace

struct MessageAnswer::State {
  Session& session;
  const ServiceConfig& config;
  std::string baseUrl;
  std::optional<UserStore> store;
  std::optional<Catalog> catalog;
  std::string loadError;
  ReplyFrame reply;
  std::optional<MessageContext> ctx;
  std::optional<SyncIntake> syncs;  // the records of the client's Syncs
  ClientAnswers answers;            // its answers to earlier pushes
  Element alerts;                  // the server's Alerts, placed after the Statuses
  bool first = false;

  SyncIntake& Syncs() {
    if (!syncs) syncs.emplace(*ctx, config.dataDir);
    return *syncs;
  }
};

MessageAnswer::MessageAnswer(Session& session, const ServiceConfig& config, std::string baseUrl)
    : state_(new State{session, config, std::move(baseUrl), {}, {}, {}, {}, {}, {}, {}, {}, false}) {}

MessageAnswer::~MessageAnswer() {
  if (state_->ctx) state_->session.log.Release();
}

void MessageAnswer::Begin(const Element& header) {
  State& st = *state_;
  Session& s = st.session;
  st.first = ++s.clientMessages == 1;
  s.lastUsed = std::time(nullptr);
  st.reply = StartReply(header, ++s.serverMsgId, st.baseUrl + "/sync/" + s.id);
  st.store.emplace(st.config.dataDir, s.user);
  st.catalog.emplace(st.config.dataDir);
  if (!st.store->Load(st.loadError) || !st.catalog->Load(st.loadError)) {
    s.log.Write("cannot read the server data: " + st.loadError);
    AddHeaderStatus(*st.reply.body, s.NextCmdId(), header, 500);
    return;
  }
  st.ctx.emplace(MessageContext{s, *st.store, *st.catalog, st.baseUrl, header.Text("MsgID"),
                                *st.reply.body, st.config.accountLimits});
  st.ctx->Log("message " + st.ctx->msgRef + " from the handheld (" +
              std::to_string(s.clientMessages) + " in this session)");
  s.log.Hold();  // the message's other lines are written when it is done
  AddHeaderStatus(*st.reply.body, s.NextCmdId(), header, st.first ? 212 : 200);
}

bool MessageAnswer::Take(const std::vector<Element*>& open, Element& done) {
  State& st = *state_;
  if (!st.ctx) return false;
  // Every element that ends comes here; only children of these are taken.
  const std::string& parent = open.back()->name;
  if (!NameIs(parent, "SyncBody") && !NameIs(parent, "Sync") && !NameIs(parent, "Add") &&
      !NameIs(parent, "Replace"))
    return false;
  if (Under(open, {"SyncAgent", "SyncBody"})) {
    if (NameIs(done.name, "Alert")) {
      AnswerClientAlert(*st.ctx, done, st.alerts);
      return true;
    }
    // Beyond kMostTakenAnswers, answers stay in the tree (where the parser's
    // element limit ends a message that holds too many) and join the others
    // when the message is complete.
    bool room = st.answers.statuses.size() + st.answers.maps.size() < kMostTakenAnswers;
    if (room && NameIs(done.name, "Status")) {
      st.answers.statuses.push_back(ClientStatus::From(done));
      return true;
    }
    if (room && NameIs(done.name, "Map")) {
      st.answers.maps.push_back(ClientMap::From(done));
      return true;
    }
    if (NameIs(done.name, "Sync")) {
      st.Syncs().SyncEnd();
      return true;
    }
    return false;
  }
  if (Under(open, {"SyncAgent", "SyncBody", "Sync"})) {
    if (!NameIs(done.name, "Add") && !NameIs(done.name, "Replace")) return false;
    st.Syncs().CommandEnd(done);
    return true;
  }
  if (Under(open, {"SyncAgent", "SyncBody", "Sync", "Add"}) ||
      Under(open, {"SyncAgent", "SyncBody", "Sync", "Replace"})) {
    if (!NameIs(done.name, "Item")) return false;
    st.Syncs().Item(*open.back(), done);
    return true;
  }
  return false;
}

// The message's changes are applied and stored in one transaction, taken
// now that the whole message has arrived. When it cannot be stored, the
// reply says so (header Status 500, Final) and claims nothing.
Element MessageAnswer::Finish(const Element& message) {
  State& st = *state_;
  Session& s = st.session;
  if (!st.ctx) {
    st.reply.body->Add("Final");
    return std::move(st.reply.root);
  }
  MessageContext& ctx = *st.ctx;
  const Element* clientBody = message.Child("SyncBody");
  bool stored = st.store->BeginWrite();
  // Answers to earlier pushes go before the message's own records, so a
  // handheld record that a Map names (a Map kept by the handheld when the
  // HotSync that should have carried it broke off) is found by its number
  // instead of being stored a second time.
  if (stored && clientBody) TakeLeftAnswers(*clientBody, st.answers);
  if (stored) ApplyClientAnswers(ctx, st.answers);
  stored = stored && (!st.syncs || st.syncs->Apply());
  if (stored) {
    if (clientBody) ReadResultsAndDevice(ctx, *clientBody);
    for (auto& a : st.alerts.children) ctx.body.children.push_back(std::move(a));
    bool pushed = false;
    if (!st.first && !s.finished && s.clientMessages <= kLastPushMessage)
      pushed = AddServerChanges(ctx, Serialize(st.reply.root).size(),
                                MessageBudget(*message.Child("SyncHdr"), st.config));
    bool closing = !st.first && !pushed;
    if (closing && !s.finished) CommitAnchors(ctx);
    std::string error;
    if (!(stored = st.store->Save(error))) ctx.Log("cannot store the server data: " + error);
    if (stored && closing) {
      if (!s.finished) ctx.Log("package complete: final message sent");
      s.finished = true;
      st.reply.body->Add("Final");
    }
  }
  if (stored) return std::move(st.reply.root);
  const Element& header = *message.Child("SyncHdr");
  ReplyFrame failed = StartReply(header, s.serverMsgId, {});
  AddHeaderStatus(*failed.body, 1, header, 500);
  failed.body->Add("Final");
  s.finished = true;
  return std::move(failed.root);
}

Element RefuseCredentials(const Element& message) {
  const Element& header = *message.Child("SyncHdr");
  ReplyFrame reply = StartReply(header, 1, {});
  Element& status = AddHeaderStatus(*reply.body, 1, header, 401);
  Element& meta = status.AddBeforeLast("Chal").Add("Meta");
  meta.Add("Type", "auth-basic", kMetInf);
  meta.Add("Format", "b64", kMetInf);
  reply.body->Add("Final");
  return std::move(reply.root);
}

}  // namespace cvserver
