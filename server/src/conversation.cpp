#include "conversation.h"

#include "address.h"
#include "alerts.h"
#include "catalog.h"
#include "client_input.h"
#include "message_context.h"
#include "reply.h"
#include "server_changes.h"
#include "user_store.h"

#include <ctime>

namespace cvserver {

namespace {

// The reply's root, header and body; the header answers the client's header.
struct ReplyFrame {
  Element root;
  Element* body = nullptr;
};

ReplyFrame StartReply(const Element& message, int msgId, const std::string& respUri) {
  ReplyFrame f;
  f.root.name = "SyncAgent";
  const Element* hdr = message.Child("SyncHdr");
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

Element& AddHeaderStatus(Element& body, int cmdId, const Element& message, int code) {
  const Element* hdr = message.Child("SyncHdr");
  Element& s = AddStatus(body, cmdId, hdr->Text("MsgID"), "0", "SyncHdr", code);
  s.AddBeforeLast("TargetRef", hdr->Text("Target/LocURI"));
  s.AddBeforeLast("SourceRef", hdr->Text("Source/LocURI"));
  return s;
}

size_t MessageBudget(const Element& message, const ServiceConfig& config) {
  auto clientMax = LeadingNumber(message.Text("SyncHdr/Meta/MaxMsgSize")).value_or(0);
  if (clientMax > 0 && static_cast<size_t>(clientMax) < config.maxMessageBytes)
    return static_cast<size_t>(clientMax);
  return config.maxMessageBytes;
}

void ReadClientBody(MessageContext& ctx, const Element& clientBody) {
  // Answers to earlier pushes first: Maps need to know which Copies succeeded,
  // and the handheld's own records must meet the numbers the Maps gave.
  for (const auto& c : clientBody.children)
    if (NameIs(c->name, "Status")) ApplyClientStatus(ctx, *c);
  for (const auto& c : clientBody.children) {
    if (NameIs(c->name, "Map")) ApplyClientMap(ctx, *c);
    else if (NameIs(c->name, "Results")) ApplyClientResults(ctx, *c);
  }
  Element alerts;
  for (const auto& c : clientBody.children) {
    if (NameIs(c->name, "Alert")) {
      AnswerClientAlert(ctx, *c, alerts);
    } else if (NameIs(c->name, "Sync")) {
      ApplyClientSync(ctx, *c);
    } else if (NameIs(c->name, "Put")) {
      ctx.Log("device " + c->Text("Item/Data/DevInf/DevId") + ", software " +
              c->Text("Item/Data/DevInf/SwV"));
      AddStatus(ctx.body, ctx.session.NextCmdId(), ctx.msgRef, c->Text("CmdID"), "Put", 200);
    }
  }
  for (auto& a : alerts.children) ctx.body.children.push_back(std::move(a));
}

}  // namespace

Element AnswerMessage(Session& session, const Element& message, const ServiceConfig& config,
                      const std::string& baseUrl) {
  Session& s = session;
  bool first = ++s.clientMessages == 1;
  s.lastUsed = std::time(nullptr);
  ReplyFrame reply = StartReply(message, ++s.serverMsgId, baseUrl + "/sync/" + s.id);
  UserStore store(config.dataDir, s.user);
  Catalog catalog(config.dataDir);
  std::string error;
  if (!store.Load(error) || !catalog.Load(error)) {
    s.log.Write("cannot read the server data: " + error);
    AddHeaderStatus(*reply.body, s.NextCmdId(), message, 500);
    reply.body->Add("Final");
    return std::move(reply.root);
  }
  MessageContext ctx{s, store, catalog, baseUrl, message.Text("SyncHdr/MsgID"), *reply.body};
  ctx.Log("message " + ctx.msgRef + " from the handheld (" + std::to_string(s.clientMessages) +
          " in this session)");
  AddHeaderStatus(*reply.body, s.NextCmdId(), message, first ? 212 : 200);
  if (const Element* clientBody = message.Child("SyncBody")) ReadClientBody(ctx, *clientBody);

  bool pushed = false;
  if (!first && !s.finished && s.clientMessages <= kLastPushMessage)
    pushed = AddServerChanges(ctx, Serialize(reply.root).size(), MessageBudget(message, config));
  if (!first && !pushed) {
    if (!s.finished) {
      CommitAnchors(ctx);
      ctx.Log("package complete: final message sent");
    }
    s.finished = true;
    reply.body->Add("Final");
  }
  if (!store.Save(error)) ctx.Log("cannot store the server data: " + error);
  return std::move(reply.root);
}

Element RefuseCredentials(const Element& message) {
  ReplyFrame reply = StartReply(message, 1, {});
  Element& status = AddHeaderStatus(*reply.body, 1, message, 401);
  Element& meta = status.AddBeforeLast("Chal").Add("Meta");
  meta.Add("Type", "auth-basic", kMetInf);
  meta.Add("Format", "b64", kMetInf);
  reply.body->Add("Final");
  return std::move(reply.root);
}

}  // namespace cvserver
