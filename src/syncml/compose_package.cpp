// Whole client packages: the first one of a session, and the reply to each
// server message, assembled from what the reply handlers collected.
#include "plugin/sync_target.h"
#include "session/pending_maps.h"
#include "session/sync_session.h"
#include "store/local_files.h"
#include "syncml/compose_data.h"
#include "syncml/compose_util.h"
#include "syncml/composer.h"

namespace {

constexpr int16_t kAlertNextMessage = 222;

void AppendDeviceInfoPut(SyncSession* session, XmlNode* body) {
  XmlNode* put = XmlAddElement("Put", nullptr, nullptr, body);
  AddNextCmdId(session, put);
  XmlNode* meta = XmlAddElement("Meta", nullptr, nullptr, put);
  XmlAddElement("Type", "application/vnd.syncml-devinf+xml", kNamespaceMetInf, meta);
  XmlNode* item = XmlAddElement("Item", nullptr, nullptr, put);
  AddLocation("Source", nullptr, item);
  XmlAppendChild(item, ComposeDeviceInfo());
}

bool StatusMapPending(const XmlNode* body) {
  return body->contentFile != nullptr && LocalFileSize(body->contentFile) > 0;
}

}  // namespace

XmlNode* ComposeInitialPackage(SyncSession* session) {
  session->msgId = 0;
  session->cmdId = 0;
  XmlNode* root = XmlNewElement("SyncAgent", nullptr, nullptr);
  XmlAppendChild(root, ComposeHeader(session));
  XmlNode* body = XmlAddElement("SyncBody", nullptr, nullptr, root);
  XmlNode* alerts = ComposeTargetAlerts(session);
  MoveChildren(alerts, body);
  XmlFreeNode(alerts);
  XmlAppendChild(body, ComposeSync(session));
  // Maps a broken HotSync could not deliver, so the server pairs those
  // records rather than sending them again.
  AppendPendingMaps(session, body);
  // The alerts are out: only a server Alert makes a target send again.
  MarkTargetsAlerted(session);
  AppendDeviceInfoPut(session, body);
  XmlAddElement("Final", nullptr, nullptr, body);
  return root;
}

XmlNode* ComposeReplyPackage(SyncSession* session) {
  session->statusOnly = 1;
  // Only a server header starts a reply; without one there is nothing to say.
  if (session->responseRoot == nullptr || session->responseBody == nullptr) return nullptr;
  XmlNode* root = session->responseRoot;
  XmlNode* body = session->responseBody;
  session->responseHeader = ComposeHeader(session);
  XmlAppendChild(root, session->responseHeader);
  XmlAppendChild(root, body);
  if (session->finalReceived == 0) {
    for (SyncTarget* target = session->targets; target != nullptr; target = target->next)
      XmlAppendChild(body, ComposeAlert(session, kAlertNextMessage, nullptr, nullptr, 0, 0));
  }
  if (XmlNode* sync = ComposeSync(session)) {
    XmlAppendChild(body, sync);
    session->statusOnly = 0;
  }
  MoveChildren(session->mapList, body);
  MoveChildren(session->statusList, body);
  MoveChildren(session->downloadStatusList, body);
  if (session->resultsList != nullptr && session->resultsList->firstChild != nullptr) {
    session->statusOnly = 0;
    MoveChildren(session->resultsList, body);
  }
  XmlAddElement("Final", nullptr, nullptr, body);
  // The header's Status and Final alone are not worth a message, unless the
  // status-map file holds Statuses and Maps: without their Maps the server
  // could never address the records it just added.
  if (XmlCountChildren(body) == 2 && !StatusMapPending(body)) {
    XmlFreeTree(root);
    session->responseRoot = nullptr;
    session->responseBody = nullptr;
    session->responseHeader = nullptr;
    return nullptr;
  }
  return root;
}
