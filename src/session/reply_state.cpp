// The reply workspace between packages, and what a previous session may
// still hold when the next one is configured.
#include "plugin/sync_target.h"
#include "session/engine.h"
#include "session/sync_session.h"
#include "xml/memory.h"

namespace {

// Holders whose children went into the composed message are empty by now;
// children still in them were never sent and go with the holder.
void FreeTree(XmlNode** tree) {
  XmlFreeTree(*tree);
  *tree = nullptr;
}

void FreeText(char** text) {
  MemFree(*text);
  *text = nullptr;
}

// The lists and the reply begun for the last server message. A reply that
// was composed belongs to the outgoing message; one that was not (the loop
// ended after reading) is freed here.
void ReleaseReplyWorkspace(SyncSession* session) {
  if (session->responseBody != nullptr && session->responseBody->parent == nullptr) {
    FreeTree(&session->responseRoot);
    FreeTree(&session->responseBody);
  }
  session->responseHeader = nullptr;
  session->responseBody = nullptr;
  session->responseRoot = nullptr;
  FreeTree(&session->spareList);
  FreeTree(&session->statusList);
  FreeTree(&session->resultsList);
  FreeTree(&session->downloadStatusList);
  FreeTree(&session->mapList);
  FreeText(&session->targetUri);
  FreeText(&session->sourceUriCmd);
  FreeText(&session->itemType);
  FreeText(&session->itemFormat);
  FreeText(&session->commandType);
  FreeText(&session->commandFormat);
}

}  // namespace

void ResetReplyState(SyncSession* session) {
  ReleaseReplyWorkspace(session);
  session->contextDepth = 0;
  session->currentResults = nullptr;
  session->commandRef = 0;
  session->bytesSent = 0;
  session->bytesReceived = 0;
  for (SyncTarget* target = session->targets; target != nullptr; target = target->next)
    if (target->syncMode >= 200 && target->syncMode <= 210) target->syncMode = target->syncMode - 100;
}

void ReleaseSessionLeftovers(SyncSession* session) {
  ReleaseReplyWorkspace(session);
  FreeTree(&session->outgoing);
  FreeTree(&session->downloadList);
  FreeTree(&session->copyMapList);
  FreeTree(&session->currentStatus);
  XmlReleaseParser(&session->reader);
  char** texts[] = {&session->sourceUri,  &session->userName,  &session->password,
                    &session->authType,   &session->statusCmd, &session->syncPrefix,
                    &session->connection.url, &session->connection.contentType,
                    &session->connection.accept, &session->connection.acceptLanguage,
                    &session->connection.requestTarget};
  for (char** text : texts) FreeText(text);
  MemFree(session->itemData);
  session->itemData = nullptr;
}
