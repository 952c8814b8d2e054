// Server Copy and Move: the source record is read and added at the target;
// a Move then deletes its source, but only when the add succeeded. MapItems
// for records the handheld numbered wait for the next Add's Map.
#include "plugin/feature.h"
#include "plugin/host_services.h"
#include "session/sync_session.h"
#include "syncml/address.h"
#include "syncml/command_handlers.h"
#include "syncml/compose_data.h"

namespace {

void WaitForMap(SyncSession* session, int32_t newRecord) {
  ItemAddress address;
  ParseAddress(session->targetUri, &address);
  if (session->copyMapList == nullptr) session->copyMapList = XmlNewElement(nullptr, nullptr, nullptr);
  XmlNode* mapItem = ComposeMapItem(address.recordNumber, newRecord);
  if (session->copyMapList != nullptr) XmlAppendChild(session->copyMapList, mapItem);
  else XmlFreeTree(mapItem);
}

// True when the source was read and the host took the copy with 200. An item
// that lacks its source or target address copies nothing and fails.
bool CopyItem(SyncSession* session) {
  HostServices* host = CurrentHost();
  if (host == nullptr || session->sourceUriCmd == nullptr || session->targetUri == nullptr) {
    RecordItemResult(session, kStatusBadItem);
    return false;
  }
  void* data = nullptr;
  int32_t length = 0;
  const int32_t read = host->ReadItem(session->sourceUriCmd, &data, &length);
  if (data == nullptr) {
    RecordItemResult(session, NothingReadCode(read));
    return false;
  }
  int32_t newRecord = -1;
  const int32_t added = host->AddItem(session->targetUri, data, length, &newRecord);
  RecordItemResult(session, static_cast<uint16_t>(added));
  if (newRecord != -1) WaitForMap(session, newRecord);
  host->ReleaseBuffer(data);
  return added == kStatusOk;
}

bool ItemEnds(const ElementEvent& event) { return !event.start && NameIs(event, "Item"); }

}  // namespace

void HandleCopy(const ElementEvent& event) {
  TrackCommand(event);
  ReadItemData(event);
  if (!ItemEnds(event)) return;
  CopyItem(event.session);
  DiscardItemData(event.session);
}

void HandleMove(const ElementEvent& event) {
  TrackCommand(event);
  ReadItemData(event);
  if (!ItemEnds(event)) return;
  SyncSession* session = event.session;
  HostServices* host = CurrentHost();
  // A source that stays behind leaves two records where one was asked for.
  if (CopyItem(session) && host != nullptr)
    RecordItemResult(session, static_cast<uint16_t>(host->DeleteItem(session->sourceUriCmd, 0)));
  DiscardItemData(session);
}
