/*
 * Decides the sync mode for each database a client Alert names and records it in the session.
 * AnswerClientAlert answers the alert with a Status, opens the database in the user's store and
 * adds the server's own Alert, which carries the decided mode and the handheld's anchors. The
 * session's alerted list remembers each database together with the client's Next anchor. Once the
 * session is complete, CommitAnchors copies those anchors into the databases so the next sync can
 * compare its Last anchor against them.
 */
#include "alerts.h"

#include "address.h"
#include "reply.h"

#include <algorithm>

namespace cvserver {

namespace {
constexpr uint32_t kEpochShift = 2082844800u;

// Slow-sync requests, each answered with 201.
bool IsSlowRequest(int code) { return code == 201 || code == 203 || code == 208; }
// Two-way requests, each answered with 200 or 201 depending on the anchors; codes 204, 205, 209
// and 210 are echoed as sent.
bool IsTwoWayRequest(int code) { return code == 200 || code == 202 || code == 206 || code == 207; }
}  // namespace

uint32_t HandheldAnchor(const std::string& wireText) {
  auto wire = static_cast<uint32_t>(LeadingNumber(wireText).value_or(0) & 0xFFFFFFFF);
  // Wire 0 stays 0 (no anchor); any other value gets the shift added modulo 2^32. For example,
  // "100" gives 2082844900, and "-1" masks to 4294967295 and wraps to 2082844799.
  return wire == 0 ? 0 : wire + kEpochShift;
}

// The value is printed signed, so anything above 2147483647 goes out negative: 3000000000 prints
// as -1294967296.
std::string AnchorText(uint32_t anchor) { return std::to_string(static_cast<int32_t>(anchor)); }

void AnswerClientAlert(MessageContext& ctx, const Element& alert, Element& alerts) {
  Session& s = ctx.session;
  std::string cmdRef = alert.Text("CmdID");
  int code = static_cast<int>(LeadingNumber(alert.Text("Data")).value_or(0));
  const Element* item = alert.Child("Item");
  // Codes outside 200-210 are not sync alerts and are only acknowledged.
  if (code < 200 || code > 210) {
    AddStatus(ctx.body, s.NextCmdId(), ctx.msgRef, cmdRef, "Alert", 200);
    return;
  }
  std::string address = item ? item->Text("Source/LocURI") : std::string{};
  if (address.empty() && item) address = item->Text("Target/LocURI");
  if (!AddressValue(address, "DBNAME:")) {
    // An application target without a database: nothing to synchronize here.
    ctx.Log("alert " + std::to_string(code) + " for \"" + address + "\": no database, accepted");
    AddStatus(ctx.body, s.NextCmdId(), ctx.msgRef, cmdRef, "Alert", 200);
    return;
  }
  DatabaseName name = AddressDatabase(address);
  if (!UsableDatabaseName(name.name + "." + name.suffix)) {
    ctx.Log("alert " + std::to_string(code) + " for an unusable database name: refused");
    AddStatus(ctx.body, s.NextCmdId(), ctx.msgRef, cmdRef, "Alert", 400);
    return;
  }
  std::string fullName = name.suffix.empty() ? name.name : name.name + "." + name.suffix;
  if (!ctx.store.MayOpen(fullName, ctx.limits.databases)) {
    ctx.Log("alert " + std::to_string(code) + " for " + fullName +
            ": refused, the account has its most databases");
    AddStatus(ctx.body, s.NextCmdId(), ctx.msgRef, cmdRef, "Alert", 420);
    return;
  }
  Database& db = ctx.store.Open(fullName);
  // item is present here: without an item the address is empty, has no DBNAME: and returned above.
  uint32_t last = HandheldAnchor(item->Text("Meta/Anchor/Last"));
  uint32_t next = HandheldAnchor(item->Text("Meta/Anchor/Next"));
  int decided = code;
  if (IsSlowRequest(code)) decided = 201;
  else if (IsTwoWayRequest(code)) decided = (last != 0 && db.anchor && *db.anchor == last) ? 200 : 201;

  ctx.Log("alert " + std::to_string(code) + " for " + db.name + " (Last " + std::to_string(last) +
          ", stored " + (db.anchor ? std::to_string(*db.anchor) : std::string("none")) + "): " +
          (decided == 200 ? "two-way sync" : decided == 201 ? "slow sync" : "mode ") +
          (decided == 200 || decided == 201 ? "" : std::to_string(decided)));
  bool forcedSlow = decided == 201 && IsTwoWayRequest(code);
  // Status 508 tells the client that its two-way request was turned into a slow sync.
  AddStatus(ctx.body, s.NextCmdId(), ctx.msgRef, cmdRef, "Alert", forcedSlow ? 508 : 200);

  std::string key = DatabaseKey(db.name);
  auto known = std::find_if(s.alerted.begin(), s.alerted.end(),
                            [&](const AlertedDatabase& a) { return a.key == key; });
  // A database alerted twice in one session keeps a single entry, holding the later alert's
  // values.
  if (known == s.alerted.end()) s.alerted.push_back({key, true, next, decided});
  else *known = {key, true, next, decided};

  Element& answer = AddCommand(alerts, "Alert", s.NextCmdId());
  answer.Add("Data", std::to_string(decided));
  Element& answerItem = answer.Add("Item");
  AddLocation(answerItem, "Target", address);
  AddLocation(answerItem, "Source", "DBNAME:" + db.name);
  Element& anchor = answerItem.Add("Meta").Add("Anchor", {}, kMetInf);
  anchor.Add("Last", AnchorText(last));
  anchor.Add("Next", AnchorText(next));
}

void CommitAnchors(MessageContext& ctx) {
  for (const auto& a : ctx.session.alerted) {
    Database* db = ctx.store.Find(a.key);
    // Only databases the client alerted that are still in the store have their anchor stored.
    if (!a.byClient || !db) continue;
    db->anchor = a.clientNext;
    ctx.Log("anchor of " + db->name + " stored: " + std::to_string(a.clientNext));
  }
}

}  // namespace cvserver
