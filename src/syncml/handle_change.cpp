// Server Replace and Delete of handheld records.
#include "plugin/feature.h"
#include "plugin/host_services.h"
#include "session/sync_session.h"
#include "syncml/command_handlers.h"

void HandleReplace(const ElementEvent& event) {
  TrackCommand(event);
  ReadItemData(event);
  StartItemAnswer(event, "Replace");
  if (event.start || !NameIs(event, "Data")) return;
  SyncSession* session = event.session;
  HostServices* host = CurrentHost();
  if (session->itemData != nullptr && host != nullptr) {
    session->cmdStatus = static_cast<uint16_t>(
        host->ReplaceItem(session->targetUri, session->itemData, session->itemDataLength));
  } else {
    session->cmdStatus = kStatusBadItem;
  }
  DiscardItemData(session);
}

// The Status carries the result of the last item, 200 when there was none.
void HandleDelete(const ElementEvent& event) {
  TrackCommand(event);
  SyncSession* session = event.session;
  if (event.start) {
    if (NameIs(event, "Delete")) session->cmdStatus = kStatusOk;
    return;
  }
  HostServices* host = CurrentHost();
  if (NameIs(event, "Item") && host != nullptr)
    session->cmdStatus = static_cast<uint16_t>(host->DeleteItem(session->targetUri, 0));
}
