// The loop that reads the server's reply and sends the client's next message
// until nothing is left to say, the user cancels, a failure ends it, or 20
// further messages have gone out.
#include "net/http_connection.h"
#include "session/download_step.h"
#include "session/engine.h"
#include "session/sync_session.h"
#include "syncml/composer.h"
#include "xml/xml_serializer.h"

namespace {

constexpr int kCycleLimit = 20;

bool Stopped(const SyncSession* session) {
  return session->state == kStateAborted || session->state == kStateLowMemory || session->replyCut;
}

void FreeReply(SyncSession* session) {
  XmlFreeTree(session->responseRoot);
  session->responseRoot = nullptr;
}

enum class Cycle { Continue, End };

// Reads the reply to the message just sent.
Cycle ReadReply(SyncSession* session) {
  if (session->statusOnly == 0) {
    session->displayState = kDisplayReceiving;
    if (UpdateStatus(session) == kStateAborted) return Cycle::End;
    if (ReceiveReply(session) != nullptr && Stopped(session)) return Cycle::End;
    return Cycle::Continue;
  }
  if (ReceiveReply(session) == nullptr) {
    HttpClose(&session->connection);
    ResetReplyState(session);
    return Cycle::End;
  }
  return Cycle::Continue;
}

Cycle RunCycle(SyncSession* session) {
  if (Stopped(session)) return Cycle::End;
  RunDownloads(session);
  session->state = kStateInProgress;
  session->displayState = kStateInProgress;
  if (UpdateStatus(session) == kStateAborted) return Cycle::End;
  session->outgoing = ComposeReplyPackage(session);
  ResetReplyState(session);
  if (session->outgoing == nullptr) {
    session->state = kStateComplete;
    session->displayState = kStateComplete;
    UpdateStatus(session);
    return Cycle::End;
  }
  session->connection.contentLength = XmlEncodedLength(session->outgoing);
  if (HttpConnect(&session->connection) != 0) {
    if (UpdateStatus(session) == kStateAborted) return Cycle::End;  // the connect gave way to Cancel
    session->state = kStateNoConnection;
    session->displayState = kStateNoConnection;
    UpdateStatus(session);
    UpdateStatus(session);
    return Cycle::End;
  }
  session->displayState = kDisplaySending;
  if (Stopped(session)) return Cycle::End;
  SendTree(session->outgoing, session);
  XmlFreeTree(session->outgoing);
  session->outgoing = nullptr;
  if (UpdateStatus(session) == kStateAborted) return Cycle::End;
  if (ReadReply(session) == Cycle::End) return Cycle::End;
  HttpClose(&session->connection);
  return Cycle::Continue;
}

}  // namespace

int RunExchange(SyncSession* session) {
  session->displayState = kDisplayReceivingFirst;
  if (UpdateStatus(session) == kStateAborted) return 0;
  if (ReceiveReply(session) == nullptr) {
    // A reply the user cancelled before it brought anything is no completion.
    if (session->state != kStateNoConnection && session->state != kStateUnknownError &&
        session->state != kStateAborted)
      session->state = kStateComplete;
    UpdateStatus(session);
    HttpClose(&session->connection);
    return 0;
  }
  HttpClose(&session->connection);
  UpdateStatus(session);
  if (Stopped(session)) {
    FreeReply(session);
    return 0;
  }
  if (session->state == kStateNotAuthenticated) {
    FreeReply(session);
    session->displayState = kStateNotAuthenticated;
    UpdateStatus(session);
    return 0;
  }
  for (int cycle = 0; cycle < kCycleLimit; ++cycle)
    if (RunCycle(session) == Cycle::End) return 0;
  ResetReplyState(session);
  return 0;
}
