// A server Add: records go to the handheld (with a Map when the handheld
// numbers the record itself), file items are queued for download with their
// Status, and MapItems left by Copy and Move travel in the Map of the Add.
#include "plugin/feature.h"
#include "plugin/host_services.h"
#include "session/pending_maps.h"
#include "session/sync_session.h"
#include "store/local_files.h"
#include "syncml/address.h"
#include "syncml/command_handlers.h"
#include "syncml/compose_data.h"
#include "syncml/compose_status.h"
#include "text/text.h"

namespace {

constexpr const char* kFileType = "application/vnd.omads-file";

bool IsFileItem(const SyncSession* session) {
  const char* type = ItemType(session);
  return type != nullptr && TextFind(type, kFileType) != nullptr;
}

XmlNode* Holder(XmlNode** list) {
  if (*list == nullptr) *list = XmlNewElement(nullptr, nullptr, nullptr);
  return *list;
}

// The download node is named by the URL; its one child by the item's target.
// The item is answered by a Status of its own once the file is in; the
// command's Status is withheld unless another item of it fails.
void QueueDownload(SyncSession* session) {
  if (session->cmdStatus == kStatusOk) session->cmdStatus = 0;
  XmlNode* status = ComposeStatus(session, false);
  XmlNode* download = XmlNewElement(reinterpret_cast<const char*>(session->itemData), nullptr, nullptr);
  XmlNode* downloads = Holder(&session->downloadList);
  XmlNode* statuses = Holder(&session->downloadStatusList);
  if (status == nullptr || download == nullptr || downloads == nullptr || statuses == nullptr) {
    XmlFreeTree(status);
    XmlFreeTree(download);
    return;
  }
  XmlAddElement(session->targetUri, nullptr, nullptr, download);
  XmlAppendChild(downloads, download);
  XmlAppendChild(statuses, status);
}

// A record with no target address has nowhere to go: the item fails. The Map
// goes to the status-map file next to the Statuses of this message; without a
// reply under way there is nobody to tell.
void AddRecord(SyncSession* session) {
  HostServices* host = CurrentHost();
  if (host == nullptr || session->targetUri == nullptr) {
    RecordItemResult(session, kStatusBadItem);
    return;
  }
  int32_t newRecord = -1;
  RecordItemResult(session, static_cast<uint16_t>(host->AddItem(session->targetUri, session->itemData,
                                                                session->itemDataLength, &newRecord)));
  if (newRecord == -1 || session->responseBody == nullptr) return;
  ItemAddress address;
  ParseAddress(session->targetUri, &address);
  XmlNode* map = ComposeMap(session, session->targetUri, session->sourceUriCmd);
  XmlAppendChild(map, ComposeMapItem(address.recordNumber, newRecord));
  if (map != nullptr) LocalAppendTree(kStatusMapFile, map);
  NotePendingMap(session, session->targetUri, session->sourceUriCmd, address.recordNumber, newRecord);
  XmlFreeTree(map);
}

void SendWaitingMapItems(SyncSession* session) {
  if (session->copyMapList == nullptr || session->copyMapList->firstChild == nullptr) return;
  XmlNode* maps = Holder(&session->mapList);
  XmlNode* map = ComposeMap(session, session->targetUri, session->sourceUriCmd);
  if (maps == nullptr || map == nullptr) {
    XmlFreeTree(map);
    return;
  }
  XmlAppendChild(maps, map);
  XmlAppendList(map, session->copyMapList->firstChild);
  session->copyMapList->firstChild = nullptr;
  XmlFreeTree(session->copyMapList);
  session->copyMapList = nullptr;
}

}  // namespace

void HandleAdd(const ElementEvent& event) {
  TrackCommand(event);
  ReadItemData(event);
  if (event.start) return;
  SyncSession* session = event.session;
  // An item without Data (the server's carrier that asks for the Maps) has
  // nothing to store, which is not an error.
  if (NameIs(event, "Data")) {
    if (session->itemData == nullptr) return;
    if (IsFileItem(session)) {
      QueueDownload(session);
    } else {
      AddRecord(session);
    }
    DiscardItemData(session);
  } else if (NameIs(event, "Add")) {
    SendWaitingMapItems(session);
  }
}
