/*
 * Applies what a client message brings back besides its records: Statuses, matched by CmdRef to
 * the server's pushed queue changes or downloads; Maps, which give server records their handheld
 * numbers; and Results of the server's Gets. The functions share per-session bookkeeping:
 * ApplyChangeStatus fills copiesDone and prunes sentChanges and pendingGets, and ApplyClientMap
 * reads copiesDone, so ApplyClientAnswers must apply every Status before any Map. A queue entry
 * leaves the store once its outcome is final, except a successful Get, which waits for its
 * Results.
 */
#include "client_input.h"

#include "address.h"
#include "base64.h"
#include "change_queue.h"
#include "reply.h"

#include <map>
#include <set>

namespace cvserver {

namespace {

// Only the 2xx range counts: 200 and 201 succeed, 300 or 420 do not.
bool Succeeded(int code) { return code >= 200 && code < 300; }

// A Copy or Move the handheld refused leaves the destination record only on
// the server: it is sent again as a plain Add.
void RequeueAsAdd(MessageContext& ctx, const Change& change) {
  // The id passed here is 0 because Add stores the change under the user's next number.
  ctx.store.queue().Add(Change{0, ChangeOp::Add, change.toDb, change.newGuid, -1, {}, 0});
}

void ApplyChangeStatus(MessageContext& ctx, const PushedChange& pushed, int code) {
  const int64_t changeId = pushed.entry;
  bool ok = Succeeded(code);
  // Entries that need nothing after success are removed without a Find, one store read fewer per
  // Status.
  if (ok && pushed.doneOnSuccess) {
    // Carried out: the entry goes, without being read again.
    if (ctx.store.queue().Remove(changeId)) ctx.Log(pushed.what + " done (" + std::to_string(code) + ")");
    ctx.session.sentChanges.erase(changeId);  // gone from the queue: never met again
    return;
  }
  std::optional<Change> change = ctx.store.queue().Find(changeId);
  if (!change) return;
  std::string what = change->Label();
  ctx.Log(what + (ok ? " done (" : " refused by the handheld (") + std::to_string(code) + ")");
  // A retried change stays queued; its refusal count is stored so a later session can tell when it
  // was given up.
  if (!ok && change->Retried()) {
    // The cause may pass (a full handheld): tried again next session, a few times.
    ctx.store.queue().SetRefusals(changeId, ++change->refusals);
    if (change->givenUp())
      ctx.Log(what + " given up after " + std::to_string(change->refusals) + " refusals");
    return;
  }
  // ApplyClientMap uses this set to tell which Copies and Moves will have a MapItem.
  if (ok && (change->op == ChangeOp::Copy || change->op == ChangeOp::Move))
    ctx.session.copiesDone.insert(changeId);
  if (!ok && (change->op == ChangeOp::Copy || change->op == ChangeOp::Move))
    RequeueAsAdd(ctx, *change);
  // A refused Get brings no Results, so its pending address is dropped here.
  if (!ok && change->op == ChangeOp::Get) std::erase_if(ctx.session.pendingGets, [&](auto& g) {
    return g.second == changeId;
  });
  // The entry stays queued, and in sentChanges, until ApplyClientResults removes it.
  if (ok && change->op == ChangeOp::Get) return;  // done when its Results arrive
  ctx.store.queue().Remove(changeId);
  ctx.session.sentChanges.erase(changeId);  // gone from the queue: never met again
}

void ApplyClientStatus(MessageContext& ctx, const ClientStatus& status) {
  Session& s = ctx.session;
  const auto& ref = status.cmdRef;
  if (!ref) return;
  int code = status.code;
  // A Status whose CmdRef names neither a pushed change nor a download is ignored.
  if (auto it = s.changeCommands.find(static_cast<int>(*ref)); it != s.changeCommands.end()) {
    ApplyChangeStatus(ctx, it->second, code);
    s.changeCommands.erase(it);
  } else if (auto dl = s.downloadCommands.find(static_cast<int>(*ref));
             dl != s.downloadCommands.end()) {
    if (Succeeded(code)) ctx.store.installed().insert(dl->second);
    ctx.Log("download of " + dl->second + (Succeeded(code) ? " installed (" : " failed (") +
            std::to_string(code) + ")");
    s.downloadCommands.erase(dl);
  }
}

// Gives a server record its handheld number; false when there is no such record.
bool MapRecord(MessageContext& ctx, Database& db, int64_t guid, int64_t luid, const char* what) {
  if (!db.SetLuid(guid, luid)) return false;
  ctx.mapped.emplace_back(DatabaseKey(db.name), guid);
  ctx.Log(std::string("mapped ") + what + std::to_string(guid) + " of " + db.name +
          " to handheld record " + std::to_string(luid));
  return true;
}

void ApplyClientMap(MessageContext& ctx, const ClientMap& map) {
  Session& s = ctx.session;
  const std::string& source = map.source;
  const auto& items = map.numbers;

  if (auto batch = s.copyBatches.find(source); batch != s.copyBatches.end()) {
    // MapItems of Copies and Moves come in command order, one per copy the
    // handheld carried out.
    size_t next = 0;
    // For example, batch ids [5, 6, 7], with 5 and 7 carried out, and items [a, b]: 5 gets a, 6 is
    // skipped, 7 gets b.
    for (int64_t id : batch->second) {
      if (!s.copiesDone.count(id) || next >= items.size()) continue;
      auto luid = items[next++];
      auto it = s.copyTargets.find(id);
      Database* db = it == s.copyTargets.end() ? nullptr : ctx.store.Find(it->second.first);
      if (db && luid) MapRecord(ctx, *db, it->second.second, *luid, "copied record ");
    }
    s.copyBatches.erase(batch);
    return;
  }
  // Outside a copy batch, a Map names one server record by the GUID in its Source and must hold
  // exactly one usable number.
  auto guid = LeadingNumber(AddressValue(source, "GUID:").value_or(""));
  Database* db = ctx.store.Find(AddressDatabase(source).name);
  bool one = items.size() == 1 && items[0];
  if (!db || !guid || !one || !MapRecord(ctx, *db, *guid, *items[0], "record "))
    ctx.Log("map for unknown record \"" + source + "\" ignored");
}

}  // namespace

ClientStatus ClientStatus::From(const Element& status) {
  return {LeadingNumber(status.Text("CmdRef")),
          static_cast<int>(LeadingNumber(status.Text("Data")).value_or(0))};
}

ClientMap ClientMap::From(const Element& map) {
  ClientMap taken{map.Text("Source/LocURI"), {}};
  for (const auto& c : map.children)
    if (NameIs(c->name, "MapItem")) taken.numbers.push_back(LeadingNumber(c->Text("Source/LocURI")));
  return taken;
}

void ApplyClientAnswers(MessageContext& ctx, const ClientAnswers& answers) {
  for (const auto& status : answers.statuses) ApplyClientStatus(ctx, status);
  for (const auto& map : answers.maps) ApplyClientMap(ctx, map);
}

void ApplyClientResults(MessageContext& ctx, const Element& results) {
  for (const auto& item : results.children) {
    if (!NameIs(item->name, "Item")) continue;
    std::string address = item->Text("Source/LocURI");
    auto pending = ctx.session.pendingGets.find(address);
    if (pending == ctx.session.pendingGets.end()) continue;
    std::optional<Change> change = ctx.store.queue().Find(pending->second);
    auto data = Base64Decode(item->Text("Data"));
    Database* db = change ? ctx.store.Find(change->db) : nullptr;
    if (db && data) {
      auto known = db->ByLuid(change->luid);
      // A handheld record the server did not know yet gets the database's next guid.
      Record r = known ? *known : Record{db->nextGuid++, change->luid, {}};
      r.data = *data;
      db->Store(r);
      ctx.Log("read handheld record " + std::to_string(change->luid) + " of " + db->name + " (" +
              std::to_string(data->size()) + " bytes)");
    } else {
      ctx.Log("unusable result for \"" + address + "\" ignored");
    }
    // The entry goes even when the Result is unusable, so the same Get is not sent again.
    if (change) ctx.store.queue().Remove(change->id);
    ctx.session.pendingGets.erase(pending);
  }
}

}  // namespace cvserver
