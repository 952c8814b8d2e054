// A server Exec is accepted and nothing is run: no Status is sent for it.
#include "session/sync_session.h"
#include "syncml/command_handlers.h"

void HandleExec(const ElementEvent& event) {
  TrackCommand(event);
  ReadItemData(event);
  if (event.start || !NameIs(event, "Data")) return;
  event.session->cmdStatus = 0;
  DiscardItemData(event.session);
}
