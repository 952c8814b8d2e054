#include "client_sync.h"

#include "address.h"
#include "change_queue.h"
#include "reply.h"

namespace cvserver {

namespace {

bool SlowSync(const Session& session, const std::string& key) {
  for (const auto& a : session.alerted)
    if (a.key == key) return a.code == 201;
  return false;
}

}  // namespace

ClientSync::ClientSync(MessageContext& ctx) : ctx_(ctx), bytes_(ctx.store.DataBytes()) {}

void ClientSync::Item(IncomingRecord record) {
  const int64_t luid = record.luid;
  std::string& data = record.data;
  std::string fullName = record.suffix.empty() ? record.name : record.name + "." + record.suffix;
  const AccountLimits& limits = ctx_.limits;
  if (!ctx_.store.MayOpen(fullName, limits.databases)) {
    code_ = 420;
    ++overLimit_;
    return;
  }
  Database& db = ctx_.store.Open(fullName);
  if (db.name.find('.') == std::string::npos && !record.suffix.empty()) db.name = fullName;
  std::string key = DatabaseKey(db.name);
  seen_.insert(key);
  ctx_.store.Seen(key, luid);
  auto [held, fresh] = held_.try_emplace(key);
  if (fresh) held->second = Held{db.Count(), ctx_.store.queue().AnyDueOnHandheld(key)};
  // The server's queued Replace or Delete of a record wins over the copy the
  // handheld sends meanwhile (otherwise a refused Delete would bring the
  // record back to the server).
  if (held->second.changesDue && ctx_.store.queue().DueOnHandheld(key, luid)) {
    ++kept_;
    return;
  }
  // In a slow sync the handheld may already hold a record the server still
  // means to add (its Add was stored but the Map was lost with the
  // connection): a handheld record equal to a server record not yet on the
  // handheld is paired with it instead of stored twice.
  std::optional<Record> r = db.ByLuid(luid);
  if (!r && SlowSync(ctx_.session, key) && (r = db.UnmappedWithData(data))) {
    ctx_.store.queue().ForgetPending(key, r->guid);
    ++paired_;
  }
  if (r && r->luid == luid && r->data == data) {
    ++stored_;  // already stored as it is (a slow sync sends every record again)
    return;
  }
  size_t before = r ? r->data.size() : 0;
  size_t& count = held->second.records;
  if ((!r && count >= limits.recordsPerDatabase) ||
      bytes_ - before + data.size() > limits.bytes) {
    code_ = 420;
    ++overLimit_;
    return;
  }
  bytes_ = bytes_ - before + data.size();
  if (!r) {
    r = Record{db.nextGuid++, std::nullopt, {}};
    ++count;
  }
  r->luid = luid;
  r->data = std::move(data);
  db.Store(*r);
  ++stored_;
}

void ClientSync::Malformed() { code_ = 400; }

void ClientSync::CommandEnd(Element& status) {
  std::string refused = code_ == 200   ? ""
                        : overLimit_ ? ", " + std::to_string(overLimit_) +
                                           " refused: over the account's limits"
                                     : ", malformed items refused";
  ctx_.Log(std::string(NameIs(status.Text("Cmd"), "Add") ? "Add" : "Replace") +
           " from the handheld: " + std::to_string(stored_) + " records stored" + refused);
  status.children.back()->text = std::to_string(code_);  // its Data
  code_ = 200;
  stored_ = overLimit_ = 0;
}

// A Map in this message says the handheld holds a record, yet the whole
// database it sends lacks that number: the handheld kept the Map of a
// HotSync that broke off before its database was written. The record is
// not on the handheld, not deleted there: it loses the number and is sent
// again, instead of being dropped as a record the handheld no longer has.
void ClientSync::SendAgainWhatTheHandheldLacks(const std::string& key) {
  Database* db = ctx_.store.Find(key);
  for (const auto& [mappedKey, guid] : ctx_.mapped) {
    if (mappedKey != key) continue;
    std::optional<Record> r = db->ByGuid(guid);
    if (!r || !r->luid || ctx_.store.WasSeen(key, *r->luid)) continue;
    ctx_.Log("record " + std::to_string(guid) + " of " + db->name + " is mapped to handheld record " +
             std::to_string(*r->luid) + " but not on the handheld: sent again");
    r->luid.reset();
    db->Store(*r);
    ctx_.store.queue().Add(Change{0, ChangeOp::Add, key, guid, -1, {}, 0});
  }
}

void ClientSync::End() {
  if (paired_)
    ctx_.Log(std::to_string(paired_) + " handheld records paired by content with server records "
             "still to be added: not added again");
  if (kept_)
    ctx_.Log(std::to_string(kept_) + " handheld records left as the server has them: a queued change is due");
  for (const auto& key : seen_) {
    SendAgainWhatTheHandheldLacks(key);
    size_t removed = ctx_.store.DropUnseen(key);
    if (removed)
      ctx_.Log(std::to_string(removed) + " records of " + ctx_.store.Find(key)->name +
               " no longer on the handheld: removed");
  }
}

}  // namespace cvserver
