// The server's Status elements (only a failing one for the client's header
// matters) and the end of the server's package.
#include "session/sync_session.h"
#include "syncml/dispatcher.h"
#include "text/text.h"
#include "xml/memory.h"

void HandleStatus(const ElementEvent& event) {
  if (event.start) return;
  SyncSession* session = event.session;
  if (NameIs(event, "Cmd")) {
    MemFree(session->statusCmd);
    session->statusCmd = TextDuplicate(event.text);
  } else if (NameIs(event, "Data")) {
    if (TextToInt(event.text) >= 400 && session->statusCmd != nullptr &&
        TextCompareNoCase(session->statusCmd, "SyncHdr") == 0) {
      session->authenticated = 0;
      session->state = kStateNotAuthenticated;
    }
  } else if (NameIs(event, "Status")) {
    MemFree(session->statusCmd);
    session->statusCmd = nullptr;
  }
}

void HandleFinal(const ElementEvent& event) {
  if (!event.start || NameIs(event, "Final")) event.session->finalReceived = 1;
}
