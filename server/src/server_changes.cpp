#include "server_changes.h"

#include "base64.h"
#include "change_queue.h"
#include "reply.h"

#include <map>
#include <vector>

namespace cvserver {

namespace {

constexpr std::string_view kSyncEnd = "</Sync>";

// Keeps the reply within its budget; the first command always goes.
class Budget {
 public:
  Budget(size_t used, size_t limit) : used_(used), limit_(limit) {}
  bool Take(const std::string& command) {
    if (taken_ && used_ + command.size() > limit_) return false;
    used_ += command.size();
    taken_ = true;
    return true;
  }
  bool taken() const { return taken_; }

 private:
  size_t used_, limit_;
  bool taken_ = false;
};

// A database's Sync in the reply, serialized as its commands are placed:
// its start, CmdID, Target and Source, then the commands; the end tag is
// added when the reply is put together.
struct SyncMarkup {
  std::string address;
  std::string markup;
};

struct Planner {
  MessageContext& ctx;
  Budget budget;
  std::map<std::string, SyncMarkup> syncs;  // database key -> Sync being filled
  std::vector<std::string> loose;           // commands outside any Sync, in order
  std::vector<std::string> copies;
  std::vector<int64_t> copyIds;
  std::vector<int64_t> dropped;

  std::string Address(const std::string& key) {
    Database* db = ctx.store.Find(key);
    return "DBNAME:" + (db ? db->name : key);
  }

  // Remembers which queue entry a pushed command carries.
  void Register(int cmdId, const Change& change, const std::string& address) {
    ctx.session.changeCommands[cmdId] = {change.id, change.Label(), change.Retried()};
    ctx.session.sentChanges.insert(change.id);
    ctx.Log(std::string("pushing ") + ChangeOpName(change.op) + " #" + std::to_string(change.id) +
            " for " + address);
  }

  // Places a command if it fits; false when the message is full.
  bool Place(const Element& command, const Change& change, std::vector<std::string>& into) {
    std::string markup = Serialize(command);
    if (!budget.Take(markup)) return false;
    Register(CmdIdOf(command), change, Address(change.db));
    into.push_back(std::move(markup));
    return true;
  }

  bool PlaceInSync(const Element& command, const Change& change) {
    std::string markup = Serialize(command);
    if (!budget.Take(markup)) return false;
    auto [it, fresh] = syncs.try_emplace(change.db);
    SyncMarkup& sync = it->second;
    if (fresh) {
      sync.address = Address(change.db);
      Element head;
      head.name = "Sync";
      head.Add("CmdID", std::to_string(ctx.session.NextCmdId()));
      AddLocation(head, "Target", sync.address);
      AddLocation(head, "Source", sync.address);
      sync.markup = Serialize(head);
      sync.markup.resize(sync.markup.size() - kSyncEnd.size());
    }
    Register(CmdIdOf(command), change, sync.address);
    sync.markup += markup;
    return true;
  }

  static int CmdIdOf(const Element& command) { return std::stoi(command.children.front()->text); }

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
        return PlaceInSync(cmd, change);
      }
      case ChangeOp::Delete: {
        Element cmd = Command("Delete");
        AddLocation(cmd.Add("Item"), "Target", "RECID:" + std::to_string(change.luid));
        return PlaceInSync(cmd, change);
      }
      case ChangeOp::Copy:
      case ChangeOp::Move: {
        Element cmd = Command(change.op == ChangeOp::Copy ? "Copy" : "Move");
        Element& item = cmd.Add("Item");
        AddLocation(item, "Target", Address(change.toDb) + ";RECID:-1");
        AddLocation(item, "Source", Address(change.db) + ";RECID:" + std::to_string(change.luid));
        if (!Place(cmd, change, copies)) return false;
        ctx.session.copyTargets[change.id] = {change.toDb, change.newGuid};
        copyIds.push_back(change.id);
        return true;
      }
      case ChangeOp::Get: {
        Element cmd = Command("Get");
        std::string address = Address(change.db) + ";RECID:" + std::to_string(change.luid) + ";";
        AddLocation(cmd.Add("Item"), "Target", address);
        if (!Place(cmd, change, loose)) return false;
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
    std::string markup = Serialize(cmd);
    if (!budget.Take(markup)) return false;
    ctx.session.downloadCommands[CmdIdOf(cmd)] = entry.name;
    ctx.session.offered.insert(entry.name);
    ctx.Log("offering " + entry.name + " for download" + (entry.chunked ? " (chunked)" : ""));
    loose.push_back(std::move(markup));
    return true;
  }

  void Emit() {
    Element& body = ctx.body;
    for (auto& [key, sync] : syncs) body.children.push_back(Markup(std::move(sync.markup += kSyncEnd)));
    for (auto& cmd : loose) body.children.push_back(Markup(std::move(cmd)));
    for (auto& cmd : copies) body.children.push_back(Markup(std::move(cmd)));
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
