// A server Alert: the sync mode and anchors it gives are set on the matching
// target, or on a new target of the session's own put in front of the list.
#include <cstdio>
#include <cstring>

#include "plugin/sync_target.h"
#include "session/sync_session.h"
#include "syncml/address.h"
#include "syncml/command_handlers.h"
#include "text/text.h"
#include "xml/memory.h"

namespace {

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

void SetAlerted(SyncSession* session, SyncTarget* target) {
  target->syncMode = session->syncMode;
  target->lastAnchor = session->serverLast;
  target->nextAnchor = session->serverNext;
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
  target->sessionOwned = 1;
  target->next = session->targets;
  session->targets = target;
}

}  // namespace

void HandleAlert(const ElementEvent& event) {
  TrackCommand(event);
  if (event.start) return;
  SyncSession* session = event.session;
  if (NameIs(event, "Data")) {
    const int32_t code = TextToInt(event.text) & 0xFF;
    if (code >= 200 && code <= 210) session->syncMode = static_cast<uint8_t>(code);
  } else if (NameIs(event, "Last")) {
    session->serverLast = TextToInt(event.text);
  } else if (NameIs(event, "Next")) {
    session->serverNext = TextToInt(event.text);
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
