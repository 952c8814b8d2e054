#include "client_input.h"

#include "address.h"
#include "base64.h"
#include "reply.h"

#include <functional>
#include <map>
#include <set>
#include <unordered_map>

namespace cvserver {

namespace {

bool Succeeded(int code) { return code >= 200 && code < 300; }

int CodeOf(const Element& status) {
  return static_cast<int>(LeadingNumber(status.Text("Data")).value_or(0));
}

// A Copy or Move the handheld refused leaves the destination record only on
// the server: it is sent again as a plain Add.
void RequeueAsAdd(MessageContext& ctx, const Change& change) {
  ctx.store.Queue(Change{0, ChangeOp::Add, change.toDb, change.newGuid, -1, {}, 0});
}

void ApplyChangeStatus(MessageContext& ctx, int64_t changeId, int code) {
  Change* change = ctx.store.QueuedChange(changeId);
  if (!change) return;
  std::string what = std::string(ChangeOpName(change->op)) + " #" + std::to_string(changeId) +
                     " in " + change->db;
  bool ok = Succeeded(code);
  ctx.Log(what + (ok ? " done (" : " refused by the handheld (") + std::to_string(code) + ")");
  bool retried = change->op == ChangeOp::Add || change->op == ChangeOp::Replace ||
                 change->op == ChangeOp::Delete;
  if (!ok && retried) {
    // The cause may pass (a full handheld): tried again next session, a few times.
    if (++change->refusals >= Change::kMaxRefusals)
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
  ctx.store.Dequeue(changeId);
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
      Record* r = db ? db->ByGuid(it->second.second) : nullptr;
      if (r && luid) {
        db->SetLuid(*r, *luid);
        ctx.Log("mapped copied record " + std::to_string(r->guid) + " of " + db->name +
                " to handheld record " + std::to_string(*luid));
      }
    }
    s.copyBatches.erase(batch);
    return;
  }
  auto guid = LeadingNumber(AddressValue(source, "GUID:").value_or(""));
  Database* db = ctx.store.Find(AddressDatabase(source).name);
  Record* r = db && guid ? db->ByGuid(*guid) : nullptr;
  auto luid = items.size() == 1 ? MapItemNumber(*items[0]) : std::nullopt;
  if (!r || !luid) {
    ctx.Log("map for unknown record \"" + source + "\" ignored");
    return;
  }
  db->SetLuid(*r, *luid);
  ctx.Log("mapped record " + std::to_string(r->guid) + " of " + db->name +
          " to handheld record " + std::to_string(*luid));
}

void ApplyClientResults(MessageContext& ctx, const Element& results) {
  for (const auto& item : results.children) {
    if (!NameIs(item->name, "Item")) continue;
    std::string address = item->Text("Source/LocURI");
    auto pending = ctx.session.pendingGets.find(address);
    if (pending == ctx.session.pendingGets.end()) continue;
    Change* change = ctx.store.QueuedChange(pending->second);
    auto data = Base64Decode(item->Text("Data"));
    Database* db = change ? ctx.store.Find(change->db) : nullptr;
    if (db && data) {
      Record* r = db->ByLuid(change->luid);
      if (!r) {
        r = &db->Insert({});
        db->SetLuid(*r, change->luid);
      }
      r->data = *data;
      ctx.Log("read handheld record " + std::to_string(change->luid) + " of " + db->name + " (" +
              std::to_string(data->size()) + " bytes)");
    } else {
      ctx.Log("unusable result for \"" + address + "\" ignored");
    }
    if (change) ctx.store.Dequeue(change->id);
    ctx.session.pendingGets.erase(pending);
  }
}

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

// In a slow sync the handheld may already hold a record the server still
// means to add (its Add was stored but the Map was lost with the connection):
// a handheld record equal to a server record not yet on the handheld is
// paired with it instead of stored twice, and the queued Add is dropped.
class ContentMatcher {
 public:
  Record* Take(Database& db, const std::string& data) {
    auto& index = Index(db);
    auto [from, to] = index.equal_range(std::hash<std::string>{}(data));
    for (auto it = from; it != to; ++it) {
      Record* r = db.ByGuid(it->second);
      if (r && !r->luid && r->data == data) {
        index.erase(it);
        return r;
      }
    }
    return nullptr;
  }

 private:
  std::unordered_multimap<size_t, int64_t>& Index(Database& db) {
    auto [it, fresh] = byDatabase_.try_emplace(&db);
    if (fresh)
      for (const Record& r : db.records)
        if (!r.luid) it->second.emplace(std::hash<std::string>{}(r.data), r.guid);
    return it->second;
  }
  std::map<const Database*, std::unordered_multimap<size_t, int64_t>> byDatabase_;
};

bool SlowSync(const Session& session, const std::string& key) {
  for (const auto& a : session.alerted)
    if (a.key == key) return a.code == 201;
  return false;
}
}  // namespace

void ApplyClientSync(MessageContext& ctx, const Element& sync) {
  std::map<std::string, std::set<int64_t>> seen;  // database key -> handheld records sent
  auto pending = PendingOnHandheld(ctx.store);
  size_t kept = 0, paired = 0;
  ContentMatcher matcher;
  for (const auto& command : sync.children) {
    bool add = NameIs(command->name, "Add"), replace = NameIs(command->name, "Replace");
    if (!add && !replace) continue;
    std::string format = command->Text("Meta/Format");
    int code = 200;
    size_t stored = 0;
    for (const auto& item : command->children) {
      if (!NameIs(item->name, "Item")) continue;
      std::string address = item->Text("Source/LocURI");
      if (address.empty()) address = item->Text("Target/LocURI");
      DatabaseName name = AddressDatabase(address);
      auto luid = AddressRecord(address);
      std::string itemFormat = item->Text("Meta/Format");
      bool b64 = NameIs(itemFormat.empty() ? format : itemFormat, "b64");
      auto data = b64 ? Base64Decode(item->Text("Data")) : std::optional(item->Text("Data"));
      if (!UsableDatabaseName(name.name + "." + name.suffix) || !luid || !data) {
        code = 400;
        continue;
      }
      Database& db = ctx.store.Open(name.suffix.empty() ? name.name : name.name + "." + name.suffix);
      if (db.name.find('.') == std::string::npos && !name.suffix.empty())
        db.name = name.name + "." + name.suffix;
      std::string key = DatabaseKey(db.name);
      seen[key].insert(*luid);
      if (pending.count({key, *luid})) {
        ++kept;
        continue;
      }
      Record* r = db.ByLuid(*luid);
      if (!r && SlowSync(ctx.session, key) && (r = matcher.Take(db, *data))) {
        ctx.store.ForgetPending(key, r->guid);
        ++paired;
      }
      if (!r) r = &db.Insert({});
      if (r->luid != luid) db.SetLuid(*r, *luid);
      r->data = std::move(*data);
      ++stored;
    }
    ctx.Log(std::string(add ? "Add" : "Replace") + " from the handheld: " + std::to_string(stored) +
            " records stored" + (code == 200 ? "" : ", malformed items refused"));
    AddStatus(ctx.body, ctx.session.NextCmdId(), ctx.msgRef, command->Text("CmdID"),
              command->name, code);
  }
  if (paired)
    ctx.Log(std::to_string(paired) + " handheld records paired by content with server records "
            "still to be added: not added again");
  if (kept)
    ctx.Log(std::to_string(kept) + " handheld records left as the server has them: a queued change is due");
  for (const auto& entry : seen) {
    const std::set<int64_t>& sent = entry.second;
    Database* db = ctx.store.Find(entry.first);
    size_t removed = db->EraseIf([&](const Record& r) { return r.luid && !sent.count(*r.luid); });
    if (removed)
      ctx.Log(std::to_string(removed) + " records of " + db->name +
              " no longer on the handheld: removed");
  }
}

}  // namespace cvserver
