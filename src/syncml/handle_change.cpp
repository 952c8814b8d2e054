// Server Replace and Delete of handheld records.
#include "plugin/feature.h"
#include "plugin/host_services.h"
#include "session/sync_session.h"
#include "syncml/command_handlers.h"

// Each item needs a target and data; an item without either changes nothing
// and fails.
void HandleReplace(const ElementEvent& event) {
  TrackCommand(event);
  ReadItemData(event);
  if (event.start) return;
  SyncSession* session = event.session;
  if (NameIs(event, "Data") && session->itemDone == 0) {
    HostServices* host = CurrentHost();
    if (session->itemData != nullptr && session->targetUri != nullptr && host != nullptr) {
      RecordItemResult(session, static_cast<uint16_t>(host->ReplaceItem(session->targetUri, session->itemData,
                                                                         session->itemDataLength)));
    } else {
      RecordItemResult(session, kStatusBadItem);
    }
    session->itemDone = 1;
    DiscardItemData(session);
  } else if (NameIs(event, "Item") && session->itemDone == 0) {
    RecordItemResult(session, kStatusBadItem);
  }
}

// The Status carries the first failing item's result, 200 when there was
// none. An item without a target deletes nothing and fails.
void HandleDelete(const ElementEvent& event) {
  TrackCommand(event);
  if (event.start || !NameIs(event, "Item")) return;
  SyncSession* session = event.session;
  HostServices* host = CurrentHost();
  if (session->targetUri == nullptr || host == nullptr) {
    RecordItemResult(session, kStatusBadItem);
    return;
  }
  RecordItemResult(session, static_cast<uint16_t>(host->DeleteItem(session->targetUri, 0)));
}
