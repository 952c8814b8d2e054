// The server's header: it starts the client's reply, carries the session's
// authentication outcome, the address for later requests and its MsgID.
#include <cstring>

#include "session/sync_session.h"
#include "syncml/dispatcher.h"
#include "text/text.h"
#include "xml/memory.h"

namespace {

void FreeHolder(XmlNode** holder) {
  XmlFreeTree(*holder);
  *holder = nullptr;
}

// A second header in one message replaces the reply begun by the first.
void BeginReply(SyncSession* session) {
  FreeHolder(&session->responseRoot);
  FreeHolder(&session->responseBody);
  FreeHolder(&session->statusList);
  FreeHolder(&session->resultsList);
  session->currentResults = nullptr;  // it belonged to the results just freed
  session->responseRoot = XmlNewElement("SyncAgent", nullptr, nullptr);
  session->responseBody = XmlNewElement("SyncBody", nullptr, nullptr);
  session->statusList = XmlNewElement(nullptr, nullptr, nullptr);
  session->resultsList = XmlNewElement(nullptr, nullptr, nullptr);
}

char* CopyOfLength(const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return nullptr;
  char* copy = static_cast<char*>(MemAlloc(length + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = '\0';
  return copy;
}

}  // namespace

void HandleHeader(const ElementEvent& event) {
  TrackCommand(event);
  SyncSession* session = event.session;
  if (event.start) {
    if (NameIs(event, "SyncHdr")) {
      BeginReply(session);
      session->authenticated = 1;
      session->state = kStateAuthenticated;
    }
    return;
  }
  session->cmdStatus = 200;
  if (NameIs(event, "RespURI")) {
    MemFree(session->connection.requestTarget);
    session->connection.requestTarget = CopyOfLength(event.text, event.length);
  } else if (NameIs(event, "Chal")) {
    session->authenticated = 0;
    session->state = kStateNotAuthenticated;
  } else if (NameIs(event, "MsgID")) {
    session->serverMsgId = TextToInt(event.text);
  }
}
