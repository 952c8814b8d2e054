// The loop that reads the server's reply and sends the client's next message
// until nothing is left to say, the user cancels, a failure ends it, or 20
// further messages have gone out. The session counts as complete only when
// every message that carried data got a well-formed reply and the server's
// last message was final; every other ending is a failure state.
#include "net/http_connection.h"
#include "session/download_step.h"
#include "session/engine.h"
#include "session/pending_maps.h"
#include "session/sync_session.h"
#include "store/local_files.h"
#include "syncml/composer.h"
#include "xml/xml_serializer.h"

namespace {

constexpr int kCycleLimit = 20;

bool Failed(uint8_t state) {
  return state == kStateAborted || state == kStateNotAuthenticated || state == kStateNoConnection ||
         state == kStateUnknownError || state == kStateLowMemory;
}

bool Stopped(const SyncSession* session) { return Failed(session->state) || session->replyCut; }

void Fail(SyncSession* session, uint8_t state) {
  session->state = state;
  session->displayState = state;
  UpdateStatus(session);
}

// Once the last exchange is over the outcome is settled: a Cancel noticed
// while it is shown comes too late to undo it. A Map that could not be kept
// in the work folder, or a Status or Map written there after the last
// message went, fails the session instead: it could be lost.
void Complete(SyncSession* session) {
  if (LocalTakeTreeLoss()) session->localWriteFailed = 1;
  if (session->localWriteFailed) {
    Fail(session, kStateUnknownError);
    return;
  }
  session->state = kStateComplete;
  session->displayState = kStateComplete;
  UpdateStatus(session);
  session->state = kStateComplete;
}

// A reply that brought no SyncAgent message: nothing came (the connection
// failed or the server answered with an error status), or what came was not
// ours (an HTML page, garbage, a message without header).
void FailWithoutReply(SyncSession* session) {
  if (Failed(session->state)) {
    UpdateStatus(session);
    return;
  }
  Fail(session, session->bytesReceived > 0 ? kStateUnknownError : kStateNoConnection);
}

// The server took a message of Statuses and Maps and had nothing to add:
// a 200 with an empty body and nothing cut off.
bool EmptyAnswer(const SyncSession* session) {
  return session->bytesReceived == 0 && session->connection.status == kHttpStatusOk &&
         !session->connection.replyCut;
}

// A header Status that refused the credentials is shown and handed to the host.
void ShowRefusal(SyncSession* session) {
  if (session->state != kStateNotAuthenticated) return;
  session->displayState = kStateNotAuthenticated;
  UpdateStatus(session);
}

enum class Cycle { Continue, End };

// Reads the reply to the message just sent. Maps that message carried are
// delivered once the server answered it.
Cycle ReadReply(SyncSession* session) {
  const bool serverDone = session->finalReceived != 0;
  if (session->statusOnly == 0) {
    session->displayState = kDisplayReceiving;
    if (UpdateStatus(session) == kStateAborted) return Cycle::End;
  }
  if (ReceiveReply(session) == nullptr) {
    const bool flushed = session->statusOnly != 0 && serverDone && EmptyAnswer(session);
    if (!flushed) FailWithoutReply(session);
    HttpClose(&session->connection);
    ResetReplyState(session);
    if (!flushed) return Cycle::End;
    ForgetDeliveredMaps(session);
    Complete(session);
    return Cycle::End;
  }
  if (Stopped(session)) {
    ShowRefusal(session);
    ResetReplyState(session);
    return Cycle::End;
  }
  ForgetDeliveredMaps(session);
  return Cycle::Continue;
}

Cycle RunCycle(SyncSession* session) {
  if (Stopped(session)) return Cycle::End;
  RunDownloads(session);
  session->state = kStateInProgress;
  session->displayState = kStateInProgress;
  if (UpdateStatus(session) == kStateAborted) return Cycle::End;
  const bool serverDone = session->finalReceived != 0;
  NoteMapsInFlight(session);
  session->outgoing = ComposeReplyPackage(session);
  ResetReplyState(session);
  if (session->outgoing == nullptr) {
    if (!serverDone) {
      Fail(session, kStateUnknownError);
      return Cycle::End;
    }
    Complete(session);
    return Cycle::End;
  }
  session->connection.contentLength = XmlEncodedLength(session->outgoing);
  if (LocalTakeTreeLoss()) {
    // A Status, Map or record that could not be written to the work folder
    // would be missing from the message: it is not sent.
    DiscardMessage(&session->outgoing);
    Fail(session, kStateUnknownError);
    return Cycle::End;
  }
  if (HttpConnect(&session->connection) != 0) {
    DiscardMessage(&session->outgoing);
    if (UpdateStatus(session) == kStateAborted) return Cycle::End;  // the connect gave way to Cancel
    session->state = kStateNoConnection;
    session->displayState = kStateNoConnection;
    UpdateStatus(session);
    UpdateStatus(session);
    return Cycle::End;
  }
  session->displayState = kDisplaySending;
  const int32_t announced = session->connection.contentLength;
  SendTree(session->outgoing, session);
  DiscardMessage(&session->outgoing);
  if (UpdateStatus(session) == kStateAborted) return Cycle::End;
  if (session->bytesSent != announced) {
    Fail(session, kStateNoConnection);
    return Cycle::End;
  }
  if (ReadReply(session) == Cycle::End) return Cycle::End;
  HttpClose(&session->connection);
  return Cycle::Continue;
}

}  // namespace

int RunExchange(SyncSession* session) {
  session->displayState = kDisplayReceivingFirst;
  if (UpdateStatus(session) == kStateAborted) return 0;
  if (ReceiveReply(session) == nullptr) {
    FailWithoutReply(session);
    HttpClose(&session->connection);
    return 0;
  }
  HttpClose(&session->connection);
  UpdateStatus(session);
  if (Stopped(session)) {
    ShowRefusal(session);
    ResetReplyState(session);
    return 0;
  }
  ForgetDeliveredMaps(session);
  for (int cycle = 0; cycle < kCycleLimit; ++cycle)
    if (RunCycle(session) == Cycle::End) return 0;
  ResetReplyState(session);
  // A server that keeps asking never reached its final message.
  Fail(session, kStateUnknownError);
  return 0;
}
