// A server Alert: the sync mode and anchors it gives are set on the matching
// target, or on a new target of the session's own put in front of the list.
// (Everything set here is put back by Synchronize when the session fails.)
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "plugin/sync_target.h"
#include "session/sync_session.h"
#include "syncml/address.h"
#include "syncml/command_handlers.h"
#include "syncml/compose_data.h"
#include "text/text.h"
#include "xml/memory.h"

namespace {

// Bits of serverAnchorsValid.
constexpr uint8_t kLastAnchor = 1;
constexpr uint8_t kNextAnchor = 2;
constexpr uint8_t kBothAnchors = kLastAnchor | kNextAnchor;

// Compared by the part before the first ".", as the address gives it, so a
// target the session added as "Mail.pdb" is found again by "Mail.pdb".
SyncTarget* FindTarget(SyncSession* session, const char* databaseName) {
  for (SyncTarget* target = session->targets; target != nullptr; target = target->next) {
    const char* name = target->databaseName;
    if (name == nullptr) continue;
    ItemAddress reduced;
    ParseAddress(name, &reduced);
    if (TextCompareNoCase(reduced.databaseName, databaseName) == 0) return target;
  }
  return nullptr;
}

// The package that carried the target's own alert (its mode is then in the
// 100 range) already sent what that mode asked for. The server's mode is
// kept, but the records travel again only when it asks for more: a slow or
// refresh sync after a package that sent changes only.
bool AlreadyCarried(uint8_t currentMode, uint8_t serverMode) {
  if (currentMode < 100 || currentMode > 110) return false;
  const SendPlan sent = PlanForSyncMode(static_cast<uint8_t>(currentMode + 100));
  return static_cast<int>(PlanForSyncMode(serverMode)) <= static_cast<int>(sent);
}

// Anchors are taken only from an Alert item that carried both, each fitting
// the target's 32-bit fields; otherwise the target keeps its own.
void SetAlerted(SyncSession* session, SyncTarget* target) {
  const uint8_t mode = session->syncMode;
  target->syncMode = AlreadyCarried(target->syncMode, mode) ? static_cast<uint8_t>(mode - 100) : mode;
  if (session->serverAnchorsValid != kBothAnchors) return;
  target->lastAnchor = session->serverLast;
  target->nextAnchor = session->serverNext;
}

// An anchor as the server wrote it, when it fits 32 bits (signed, or
// unsigned as the client's own time stamps are); false for anything else.
bool FittingAnchor(const ElementEvent& event, int32_t* anchor) {
  if (event.text == nullptr || event.length <= 0) return false;
  const char* begin = event.text;
  const char* end = event.text + event.length;
  auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
  while (begin < end && blank(*begin)) ++begin;
  while (end > begin && blank(end[-1])) --end;
  int64_t value = 0;
  auto [stop, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || stop != end || begin == end || value < INT32_MIN || value > UINT32_MAX) return false;
  *anchor = static_cast<int32_t>(static_cast<uint32_t>(value));
  return true;
}

char* NewDatabaseName(const ItemAddress& address) {
  if (address.databaseName[0] == '\0') return nullptr;
  char name[sizeof address.databaseName + sizeof address.databaseSuffix + 1];
  if (address.databaseSuffix[0] == '\0') {
    std::snprintf(name, sizeof name, "%s", address.databaseName);
  } else {
    std::snprintf(name, sizeof name, "%s.%s", address.databaseName, address.databaseSuffix);
  }
  return TextDuplicate(name);
}

void AddSessionTarget(SyncSession* session, const ItemAddress& address) {
  auto* target = static_cast<SyncTarget*>(MemAlloc(sizeof(SyncTarget)));
  if (target == nullptr) return;
  std::memset(static_cast<void*>(target), 0, sizeof(SyncTarget));
  target->databaseName = NewDatabaseName(address);
  target->applicationId = address.applicationId[0] != '\0' ? TextDuplicate(address.applicationId) : nullptr;
  SetAlerted(session, target);
  // The client never synchronized this database: it is sent whole.
  target->lastAnchor = 0;
  target->sessionOwned = 1;
  target->next = session->targets;
  session->targets = target;
}

}  // namespace

void HandleAlert(const ElementEvent& event) {
  TrackCommand(event);
  SyncSession* session = event.session;
  if (event.start) {
    if (NameIs(event, "Alert") || NameIs(event, "Item")) session->serverAnchorsValid = 0;
    return;
  }
  if (NameIs(event, "Data")) {
    const int32_t code = TextToInt(event.text) & 0xFF;
    if (code >= 200 && code <= 210) session->syncMode = static_cast<uint8_t>(code);
  } else if (NameIs(event, "Last")) {
    if (FittingAnchor(event, &session->serverLast)) session->serverAnchorsValid |= kLastAnchor;
  } else if (NameIs(event, "Next")) {
    if (FittingAnchor(event, &session->serverNext)) session->serverAnchorsValid |= kNextAnchor;
  } else if (NameIs(event, "Item")) {
    ItemAddress address;
    ParseAddress(session->targetUri, &address);
    if (SyncTarget* target = FindTarget(session, address.databaseName)) {
      SetAlerted(session, target);
    } else {
      AddSessionTarget(session, address);
    }
  }
}
