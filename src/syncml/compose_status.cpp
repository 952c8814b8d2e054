/*
 * Builds the Status that answers the server command the session is tracking. It takes the
 * session's next CmdID and refers back to that command and its message through the references the
 * session stored.
 */
#include "syncml/compose_status.h"

#include "session/sync_session.h"
#include "syncml/compose_util.h"

XmlNode* ComposeStatus(SyncSession* session, bool itemSeen) {
  XmlNode* status = XmlNewElement("Status", nullptr, nullptr);
  AddNextCmdId(session, status);
  XmlAddNumber("CmdRef", session->commandRef, nullptr, status);
  if (session->statusCmd != nullptr) XmlAddElement("Cmd", session->statusCmd, nullptr, status);
  XmlAddNumber("MsgRef", session->serverMsgId, nullptr, status);
  if (!itemSeen) {
    if (session->targetUri != nullptr) XmlAddElement("TargetRef", session->targetUri, nullptr, status);
    if (session->sourceUriCmd != nullptr) XmlAddElement("SourceRef", session->sourceUriCmd, nullptr, status);
  }
  return status;
}
