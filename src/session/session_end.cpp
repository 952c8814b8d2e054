// Running and ending a session: the outcome written into the targets, the
// host told, the window closed and the session's texts released.
#include "net/http_connection.h"
#include "plugin/feature.h"
#include "plugin/host_services.h"
#include "plugin/sync_target.h"
#include "session/engine.h"
#include "session/session_api.h"
#include "session/status_window.h"
#include "session/sync_session.h"
#include "store/local_files.h"
#include "xml/memory.h"

namespace {

bool Failed(uint8_t state) {
  return state == kStateUnknownError || state == kStateAborted || state == kStateNoConnection ||
         state == kStateNotAuthenticated;
}

void FreeText(char** text) {
  MemFree(*text);
  *text = nullptr;
}

void FreeTarget(SyncTarget* target) {
  MemFree(target->databaseName);
  MemFree(target->applicationId);
  MemFree(target);
}

}  // namespace

void RunSession(int32_t /*number*/, int32_t* outcome, uint32_t /*reserved*/) {
  SyncSession* session = SessionSlot();
  int32_t result = -1;
  if (Failed(session->state)) {
    CloseStatusWindow(session);
    result = session->state;
  } else {
    RunExchange(session);
    FinishSession(session);
    if (session->state == kStateComplete) result = 0;
  }
  if (outcome != nullptr) *outcome = result;
}

// The outcome is settled before the last display update: a Cancel noticed
// there comes too late to change what the targets were told.
void FinishSession(SyncSession* session) {
  const uint8_t outcome = session->state;
  const bool abandoned = outcome == kStateAborted || outcome == kStateUnknownError;
  HostServices* host = CurrentHost();
  if (!abandoned && host != nullptr) host->SyncFinished();
  for (SyncTarget* target = session->targets; target != nullptr; target = target->next) {
    // A target keeps the 0 the session gave it when one of its records
    // could not be read.
    if (abandoned) target->completed = 0;
    target->finalState = outcome;
    if (target->syncMode >= 100 && target->syncMode <= 110) target->syncMode = target->syncMode + 100;
  }
  PruneTargets(session);
  UpdateStatus(session);
  session->state = outcome;
  if (session->statusWindow != 0) CloseStatusWindow(session);
}

void CloseStatusWindow(SyncSession* session) {
  RequestStatusWindowClose(session->statusWindow);
  session->statusWindow = 0;
  AwaitStatusThreadEnd();
}

// Entries the session put in front of the list are its own; the host's
// entries are never unlinked or freed. (The record is packed: links are
// read and written by value, never through their address.)
void PruneTargets(SyncSession* session) {
  SyncTarget* previous = nullptr;
  SyncTarget* target = session->targets;
  while (target != nullptr) {
    SyncTarget* next = target->next;
    if (target->sessionOwned == 1) {
      if (previous == nullptr) session->targets = next;
      else previous->next = next;
      FreeTarget(target);
    } else {
      previous = target;
    }
    target = next;
  }
}

void CloseSession(int32_t /*number*/, void* /*reserved*/, int32_t* outcome) {
  SyncSession* session = SessionSlot();
  // A session that failed or was cancelled during set-up still holds its
  // connection; it goes here rather than with the next configuration.
  HttpClose(&session->connection);
  FreeText(&session->authType);
  FreeText(&session->connection.accept);
  FreeText(&session->connection.acceptLanguage);
  FreeText(&session->connection.contentType);
  FreeText(&session->password);
  FreeText(&session->userName);
  FreeText(&session->connection.requestTarget);
  FreeText(&session->itemFormat);
  FreeText(&session->itemType);
  FreeText(&session->connection.url);
  LocalCloseAppends();
  if (outcome != nullptr) *outcome = 0;
}

int32_t ResetSession(int32_t /*number*/, int32_t* /*flags*/) {
  RemoveLeftoverFiles();
  return 0;
}
