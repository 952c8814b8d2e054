// The header of every client message and the credentials it carries until
// the server has accepted one.
#include "plugin/feature.h"
#include "plugin/host_services.h"
#include "session/auth.h"
#include "session/sync_session.h"
#include "syncml/compose_util.h"
#include "syncml/composer.h"
#include "xml/memory.h"

namespace {

// Gives 0 when no host is available, so the message size limit becomes 0.
uint32_t HostFreeMemory() {
  HostServices* host = CurrentHost();
  return host != nullptr ? host->GetFreeMemory() : 0;
}

}  // namespace

// Null when the session has no authentication type; otherwise a Cred whose Meta carries that type
// and whose Data carries the text from BuildCredentials, which is freed once it has been added.
XmlNode* ComposeCredentials(SyncSession* session) {
  if (session->authType == nullptr) return nullptr;
  XmlNode* cred = XmlNewElement("Cred", nullptr, nullptr);
  XmlNode* meta = XmlAddElement("Meta", nullptr, nullptr, cred);
  XmlAddElement("Type", session->authType, nullptr, meta);
  char* text = BuildCredentials(session);
  XmlAddElement("Data", text, nullptr, cred);
  MemFree(text);
  return cred;
}

// Each call advances the session's MsgID, so it must be called exactly once per message.
XmlNode* ComposeHeader(SyncSession* session) {
  XmlNode* header = XmlNewElement("SyncHdr", nullptr, nullptr);
  XmlAddElement("VerDTD", "1.1", nullptr, header);
  XmlAddElement("VerProto", "SyncML/1.1", nullptr, header);
  XmlAddNumber("SessionId", session->sessionId, nullptr, header);
  ++session->msgId;
  XmlAddNumber("MsgID", session->msgId, nullptr, header);
  AddLocation("Target", session->connection.url, header);
  // The Source location has no URI; any credentials are placed inside it.
  XmlNode* source = AddLocation("Source", nullptr, header);
  // Credentials go out with every message until authenticated equals 1.
  if (session->authenticated != 1) {
    XmlNode* cred = ComposeCredentials(session);
    if (cred != nullptr) XmlAppendChild(source, cred);
  }
  XmlNode* meta = XmlAddElement("Meta", nullptr, nullptr, header);
  // One twentieth of free memory, for example 2,000,000 bytes free gives 100,000.
  XmlAddNumber("MaxMsgSize", HostFreeMemory() / 20, kNamespaceMetInf, meta);
  return header;
}
