#include "server_changes.h"

#include "base64.h"
#include "change_queue.h"
#include "reply.h"

#include <map>
#include <vector>

namespace cvserver {

namespace {

// Keeps the reply within its budget; the first command always goes.
class Budget {
 public:
  Budget(size_t used, size_t limit) : used_(used), limit_(limit) {}
  bool Take(const Element& command) {
    size_t size = Serialize(command).size();
    if (taken_ && used_ + size > limit_) return false;
    used_ += size;
    taken_ = true;
    return true;
  }
  bool taken() const { return taken_; }

 private:
  size_t used_, limit_;
  bool taken_ = false;
};

struct Planner {
  MessageContext& ctx;
  Budget budget;
  std::map<std::string, Element> syncs;  // database key -> Sync being filled
  std::vector<Element> loose;            // commands outside any Sync, in order
  std::vector<Element> copies;
  std::vector<int64_t> copyIds;
  std::vector<int64_t> dropped;

  std::string Address(const std::string& key) {
    Database* db = ctx.store.Find(key);
    return "DBNAME:" + (db ? db->name : key);
  }

  // Remembers which queue entry a pushed command carries.
  void Register(const Element& command, const Change& change) {
    ctx.session.changeCommands[std::stoi(command.Text("CmdID"))] = change.id;
    ctx.session.sentChanges.insert(change.id);
    ctx.Log(std::string("pushing ") + ChangeOpName(change.op) + " #" + std::to_string(change.id) +
            " for " + Address(change.db));
  }

  // Places a command if it fits; false when the message is full.
  bool Place(Element command, const Change& change, std::vector<Element>& into) {
    if (!budget.Take(command)) return false;
    Register(command, change);
    into.push_back(std::move(command));
    return true;
  }

  bool PlaceInSync(Element command, const Change& change) {
    if (!budget.Take(command)) return false;
    Register(command, change);
    auto [it, fresh] = syncs.try_emplace(change.db);
    if (fresh) {
      it->second.name = "Sync";
      it->second.Add("CmdID", std::to_string(ctx.session.NextCmdId()));
      AddLocation(it->second, "Target", Address(change.db));
      AddLocation(it->second, "Source", Address(change.db));
    }
    it->second.children.push_back(std::make_unique<Element>(std::move(command)));
    return true;
  }

  Element Command(const char* name) {
    Element e;
    e.name = name;
    e.Add("CmdID", std::to_string(ctx.session.NextCmdId()));
    return e;
  }

  // Returns false once the message is full.
  bool Plan(const Change& change) {
    Database* db = ctx.store.Find(change.db);
    auto record = db ? db->ByGuid(change.guid) : std::nullopt;
    switch (change.op) {
      case ChangeOp::Add:
      case ChangeOp::Replace: {
        // An Add of a record the handheld already has, or a Replace of one it
        // has not got yet (its pending Add carries the data), is moot.
        bool onHandheld = record && record->luid;
        if (!record || onHandheld != (change.op == ChangeOp::Replace)) {
          dropped.push_back(change.id);
          return true;
        }
        Element cmd = Command(change.op == ChangeOp::Add ? "Add" : "Replace");
        std::string target = onHandheld ? "RECID:" + std::to_string(*record->luid) : "RECID:-1";
        AddItem(cmd, target, "GUID:" + std::to_string(record->guid), kRecordType, "b64",
                Base64Encode(record->data));
        return PlaceInSync(std::move(cmd), change);
      }
      case ChangeOp::Delete: {
        Element cmd = Command("Delete");
        AddLocation(cmd.Add("Item"), "Target", "RECID:" + std::to_string(change.luid));
        return PlaceInSync(std::move(cmd), change);
      }
      case ChangeOp::Copy:
      case ChangeOp::Move: {
        Element cmd = Command(change.op == ChangeOp::Copy ? "Copy" : "Move");
        Element& item = cmd.Add("Item");
        AddLocation(item, "Target", Address(change.toDb) + ";RECID:-1");
        AddLocation(item, "Source", Address(change.db) + ";RECID:" + std::to_string(change.luid));
        if (!Place(std::move(cmd), change, copies)) return false;
        ctx.session.copyTargets[change.id] = {change.toDb, change.newGuid};
        copyIds.push_back(change.id);
        return true;
      }
      case ChangeOp::Get: {
        Element cmd = Command("Get");
        std::string address = Address(change.db) + ";RECID:" + std::to_string(change.luid) + ";";
        AddLocation(cmd.Add("Item"), "Target", address);
        if (!Place(std::move(cmd), change, loose)) return false;
        ctx.session.pendingGets[address] = change.id;
        return true;
      }
    }
    return true;
  }

  bool PlanDownload(const CatalogEntry& entry) {
    Element cmd = Command("Add");
    std::string url = ctx.baseUrl + "/files/" + entry.name;
    AddItem(cmd, entry.name, url, kFileType, {}, url);
    int cmdId = std::stoi(cmd.Text("CmdID"));
    if (!budget.Take(cmd)) return false;
    ctx.session.downloadCommands[cmdId] = entry.name;
    ctx.session.offered.insert(entry.name);
    ctx.Log("offering " + entry.name + " for download" + (entry.chunked ? " (chunked)" : ""));
    loose.push_back(std::move(cmd));
    return true;
  }

  void Emit() {
    Element& body = ctx.body;
    for (auto& [key, sync] : syncs) body.children.push_back(std::make_unique<Element>(std::move(sync)));
    for (auto& cmd : loose) body.children.push_back(std::make_unique<Element>(std::move(cmd)));
    for (auto& cmd : copies) body.children.push_back(std::make_unique<Element>(std::move(cmd)));
    if (copies.empty()) return;
    // The handheld sends the numbers of copied records in the Map of the next
    // Add that ends; this itemless Add, last in the message, carries them
    // under an address that names the batch.
    Element& carrier = AddCommand(body, "Add", ctx.session.NextCmdId());
    std::string batch = "MAPS:" + carrier.Text("CmdID");
    Element& item = carrier.Add("Item");
    AddLocation(item, "Target", batch);
    AddLocation(item, "Source", batch);
    ctx.session.copyBatches[batch] = copyIds;
  }
};

}  // namespace

bool AddServerChanges(MessageContext& ctx, size_t used, size_t budget) {
  Planner p{ctx, Budget(used, budget), {}, {}, {}, {}, {}};
  bool room = true;
  // Read entry by entry, only as far as the message has room.
  ctx.store.queue().ForEach(0, [&](const Change& change) {
    if (ctx.session.sentChanges.count(change.id) || change.givenUp()) return true;
    return room = p.Plan(change);
  });
  for (const auto& entry : ctx.catalog.entries()) {
    if (!room) break;
    if (ctx.store.installed().count(entry.name) || ctx.session.offered.count(entry.name)) continue;
    room = p.PlanDownload(entry);
  }
  for (int64_t id : p.dropped) {
    ctx.Log("queued change #" + std::to_string(id) + " no longer applies: dropped");
    ctx.store.queue().Remove(id);
  }
  p.Emit();
  return p.budget.taken();
}

}  // namespace cvserver
