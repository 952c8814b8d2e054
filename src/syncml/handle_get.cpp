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

void HandleGet(const ElementEvent& event) {
  TrackCommand(event);
  if (event.start || !NameIs(event, "LocURI")) return;
  SyncSession* session = event.session;
  HostServices* host = CurrentHost();
  if (host == nullptr) return;
  void* data = nullptr;
  int32_t length = 0;
  session->cmdStatus = static_cast<uint16_t>(host->ReadItem(event.text, &data, &length));
  if (data == nullptr) return;
  if (length >= 0) AddResult(session, event.text, data, length);
  host->ReleaseBuffer(data);
}
