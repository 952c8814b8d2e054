#include "client_input.h"

#include "address.h"
#include "base64.h"
#include "change_queue.h"
#include "reply.h"

#include <map>
#include <set>

namespace cvserver {

namespace {

bool Succeeded(int code) { return code >= 200 && code < 300; }

int CodeOf(const Element& status) {
  return static_cast<int>(LeadingNumber(status.Text("Data")).value_or(0));
}

// A Copy or Move the handheld refused leaves the destination record only on
// the server: it is sent again as a plain Add.
void RequeueAsAdd(MessageContext& ctx, const Change& change) {
  ctx.store.queue().Add(Change{0, ChangeOp::Add, change.toDb, change.newGuid, -1, {}, 0});
}

void ApplyChangeStatus(MessageContext& ctx, int64_t changeId, int code) {
  std::optional<Change> change = ctx.store.queue().Find(changeId);
  if (!change) return;
  std::string what = std::string(ChangeOpName(change->op)) + " #" + std::to_string(changeId) +
                     " in " + change->db;
  bool ok = Succeeded(code);
  ctx.Log(what + (ok ? " done (" : " refused by the handheld (") + std::to_string(code) + ")");
  bool retried = change->op == ChangeOp::Add || change->op == ChangeOp::Replace ||
                 change->op == ChangeOp::Delete;
  if (!ok && retried) {
    // The cause may pass (a full handheld): tried again next session, a few times.
    ctx.store.queue().SetRefusals(changeId, ++change->refusals);
    if (change->givenUp())
      ctx.Log(what + " given up after " + std::to_string(change->refusals) + " refusals");
    return;
  }
  if (ok && (change->op == ChangeOp::Copy || change->op == ChangeOp::Move))
    ctx.session.copiesDone.insert(changeId);
  if (!ok && (change->op == ChangeOp::Copy || change->op == ChangeOp::Move))
    RequeueAsAdd(ctx, *change);
  if (!ok && change->op == ChangeOp::Get) std::erase_if(ctx.session.pendingGets, [&](auto& g) {
    return g.second == changeId;
  });
  if (ok && change->op == ChangeOp::Get) return;  // done when its Results arrive
  ctx.store.queue().Remove(changeId);
}

std::optional<int64_t> MapItemNumber(const Element& mapItem) {
  return LeadingNumber(mapItem.Text("Source/LocURI"));
}

}  // namespace

void ApplyClientStatus(MessageContext& ctx, const Element& status) {
  Session& s = ctx.session;
  auto ref = LeadingNumber(status.Text("CmdRef"));
  if (!ref) return;
  int code = CodeOf(status);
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

void ApplyClientMap(MessageContext& ctx, const Element& map) {
  Session& s = ctx.session;
  std::string source = map.Text("Source/LocURI");
  std::vector<const Element*> items;
  for (const auto& c : map.children)
    if (NameIs(c->name, "MapItem")) items.push_back(c.get());

  if (auto batch = s.copyBatches.find(source); batch != s.copyBatches.end()) {
    // MapItems of Copies and Moves come in command order, one per copy the
    // handheld carried out.
    size_t next = 0;
    for (int64_t id : batch->second) {
      if (!s.copiesDone.count(id) || next >= items.size()) continue;
      auto luid = MapItemNumber(*items[next++]);
      auto it = s.copyTargets.find(id);
      Database* db = it == s.copyTargets.end() ? nullptr : ctx.store.Find(it->second.first);
      auto r = db ? db->ByGuid(it->second.second) : std::nullopt;
      if (r && luid) {
        db->SetLuid(r->guid, *luid);
        ctx.mapped.emplace_back(DatabaseKey(db->name), r->guid);
        ctx.Log("mapped copied record " + std::to_string(r->guid) + " of " + db->name +
                " to handheld record " + std::to_string(*luid));
      }
    }
    s.copyBatches.erase(batch);
    return;
  }
  auto guid = LeadingNumber(AddressValue(source, "GUID:").value_or(""));
  Database* db = ctx.store.Find(AddressDatabase(source).name);
  auto r = db && guid ? db->ByGuid(*guid) : std::nullopt;
  auto luid = items.size() == 1 ? MapItemNumber(*items[0]) : std::nullopt;
  if (!r || !luid) {
    ctx.Log("map for unknown record \"" + source + "\" ignored");
    return;
  }
  db->SetLuid(r->guid, *luid);
  ctx.mapped.emplace_back(DatabaseKey(db->name), r->guid);
  ctx.Log("mapped record " + std::to_string(r->guid) + " of " + db->name +
          " to handheld record " + std::to_string(*luid));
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
      Record r = known ? *known : Record{db->nextGuid++, change->luid, {}};
      r.data = *data;
      db->Store(r);
      ctx.Log("read handheld record " + std::to_string(change->luid) + " of " + db->name + " (" +
              std::to_string(data->size()) + " bytes)");
    } else {
      ctx.Log("unusable result for \"" + address + "\" ignored");
    }
    if (change) ctx.store.queue().Remove(change->id);
    ctx.session.pendingGets.erase(pending);
  }
}

}  // namespace cvserver
