// A server Sync: its target address becomes the prefix of every address
// read inside it. The client sends no Status for a Sync.
#include "session/sync_session.h"
#include "syncml/command_handlers.h"
#include "text/text.h"
#include "xml/memory.h"

namespace {

void ClearText(char** text) {
  MemFree(*text);
  *text = nullptr;
}

}  // namespace

void HandleSync(const ElementEvent& event) {
  TrackCommand(event);
  SyncSession* session = event.session;
  if (NameIs(event, "Sync")) {
    ClearText(&session->syncPrefix);
  } else if (!event.start && NameIs(event, "Target")) {
    MemFree(session->syncPrefix);
    session->syncPrefix = TextJoin(session->targetUri, ";");
    ClearText(&session->targetUri);
  } else if (!event.start && NameIs(event, "Source")) {
    ClearText(&session->sourceUriCmd);
  }
}
