#include "client_sync.h"

#include "address.h"
#include "base64.h"
#include "reply.h"

namespace cvserver {

namespace {

// Handheld records that a queued Replace or Delete is still to change: the
// server's change wins over the copy the handheld sends meanwhile (otherwise
// a refused Delete would bring the record back to the server).
std::set<std::pair<std::string, int64_t>> PendingOnHandheld(UserStore& store) {
  std::set<std::pair<std::string, int64_t>> pending;
  for (const Change& c : store.queue())
    if ((c.op == ChangeOp::Replace || c.op == ChangeOp::Delete) && !c.givenUp())
      pending.insert({c.db, c.luid});
  return pending;
}

bool SlowSync(const Session& session, const std::string& key) {
  for (const auto& a : session.alerted)
    if (a.key == key) return a.code == 201;
  return false;
}

}  // namespace

ClientSync::ClientSync(MessageContext& ctx)
    : ctx_(ctx), pending_(PendingOnHandheld(ctx.store)), bytes_(ctx.store.DataBytes()) {}

void ClientSync::Item(const Element& command, const Element& item) {
  std::string address = item.Text("Source/LocURI");
  if (address.empty()) address = item.Text("Target/LocURI");
  DatabaseName name = AddressDatabase(address);
  auto luid = AddressRecord(address);
  std::string itemFormat = item.Text("Meta/Format");
  bool b64 = NameIs(itemFormat.empty() ? command.Text("Meta/Format") : itemFormat, "b64");
  auto data = b64 ? Base64Decode(item.Text("Data")) : std::optional(item.Text("Data"));
  if (!UsableDatabaseName(name.name + "." + name.suffix) || !luid || !data) {
    code_ = 400;
    return;
  }
  std::string fullName = name.suffix.empty() ? name.name : name.name + "." + name.suffix;
  const AccountLimits& limits = ctx_.limits;
  if (!ctx_.store.MayOpen(fullName, limits.databases)) {
    code_ = 420;
    ++overLimit_;
    return;
  }
  Database& db = ctx_.store.Open(fullName);
  if (db.name.find('.') == std::string::npos && !name.suffix.empty())
    db.name = name.name + "." + name.suffix;
  std::string key = DatabaseKey(db.name);
  seen_.insert(key);
  ctx_.store.Seen(key, *luid);
  if (pending_.count({key, *luid})) {
    ++kept_;
    return;
  }
  // In a slow sync the handheld may already hold a record the server still
  // means to add (its Add was stored but the Map was lost with the
  // connection): a handheld record equal to a server record not yet on the
  // handheld is paired with it instead of stored twice.
  std::optional<Record> r = db.ByLuid(*luid);
  if (!r && SlowSync(ctx_.session, key) && (r = db.UnmappedWithData(*data))) {
    ctx_.store.ForgetPending(key, r->guid);
    ++paired_;
  }
  size_t before = r ? r->data.size() : 0;
  auto [count, counted] = counts_.try_emplace(key, 0);
  if (counted) count->second = db.Count();
  if ((!r && count->second >= limits.recordsPerDatabase) ||
      bytes_ - before + data->size() > limits.bytes) {
    code_ = 420;
    ++overLimit_;
    return;
  }
  bytes_ = bytes_ - before + data->size();
  if (!r) {
    r = Record{db.nextGuid++, std::nullopt, {}};
    ++count->second;
  }
  r->luid = *luid;
  r->data = std::move(*data);
  db.Store(*r);
  ++stored_;
}

void ClientSync::CommandEnd(const Element& command) {
  std::string refused = code_ == 200   ? ""
                        : overLimit_ ? ", " + std::to_string(overLimit_) +
                                           " refused: over the account's limits"
                                     : ", malformed items refused";
  ctx_.Log(std::string(NameIs(command.name, "Add") ? "Add" : "Replace") + " from the handheld: " +
           std::to_string(stored_) + " records stored" + refused);
  AddStatus(ctx_.body, ctx_.session.NextCmdId(), ctx_.msgRef, command.Text("CmdID"), command.name,
            code_);
  code_ = 200;
  stored_ = overLimit_ = 0;
}

void ClientSync::End() {
  if (paired_)
    ctx_.Log(std::to_string(paired_) + " handheld records paired by content with server records "
             "still to be added: not added again");
  if (kept_)
    ctx_.Log(std::to_string(kept_) + " handheld records left as the server has them: a queued change is due");
  for (const auto& key : seen_) {
    size_t removed = ctx_.store.DropUnseen(key);
    if (removed)
      ctx_.Log(std::to_string(removed) + " records of " + ctx_.store.Find(key)->name +
               " no longer on the handheld: removed");
  }
}

}  // namespace cvserver
