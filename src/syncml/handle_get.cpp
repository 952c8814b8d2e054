// A server Get: each address read back from the handheld becomes an Item of
// the one Results element that all Gets of a server message share.
#include "plugin/feature.h"
#include "plugin/host_services.h"
#include "session/sync_session.h"
#include "syncml/command_handlers.h"
#include "syncml/compose_data.h"
#include "text/text.h"
#include "xml/memory.h"

namespace {

XmlNode* CurrentResults(SyncSession* session) {
  if (session->currentResults == nullptr && session->resultsList != nullptr) {
    session->currentResults = ComposeResults(session);
    XmlAppendChild(session->resultsList, session->currentResults);
  }
  return session->currentResults;
}

void AddResult(SyncSession* session, const char* uri, const void* data, int32_t length) {
  char* encoded = nullptr;
  int32_t encodedLength = 0;
  if (Base64Encode(static_cast<const unsigned char*>(data), length, &encoded, &encodedLength) != 0) return;
  if (XmlNode* results = CurrentResults(session)) XmlAppendChild(results, ComposeItem(uri, uri, encoded));
  MemFree(encoded);
}

}  // namespace

// Each Item names the record to read with a LocURI; an Item without one
// reads nothing and fails.
void HandleGet(const ElementEvent& event) {
  TrackCommand(event);
  if (event.start) return;
  SyncSession* session = event.session;
  if (NameIs(event, "Item")) {
    if (session->itemDone == 0) RecordItemResult(session, kStatusBadItem);
    return;
  }
  if (!NameIs(event, "LocURI")) return;
  session->itemDone = 1;
  HostServices* host = CurrentHost();
  if (host == nullptr || event.text == nullptr) {
    RecordItemResult(session, kStatusBadItem);
    return;
  }
  void* data = nullptr;
  int32_t length = 0;
  const int32_t read = host->ReadItem(event.text, &data, &length);
  if (data == nullptr) {
    RecordItemResult(session, NothingReadCode(read));
    return;
  }
  RecordItemResult(session, static_cast<uint16_t>(read));
  if (length >= 0) AddResult(session, event.text, data, length);
  host->ReleaseBuffer(data);
}
