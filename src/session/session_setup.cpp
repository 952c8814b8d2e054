// Setting a session up: the context filled from the preferences, the status
// window opened, the connection made and the first package sent.
#include <cstring>

#include "net/http_connection.h"
#include "plugin/sync_target.h"
#include "session/auth.h"
#include "session/engine.h"
#include "session/pending_maps.h"
#include "session/session_api.h"
#include "session/status_window.h"
#include "session/sync_session.h"
#include "store/local_files.h"
#include "syncml/composer.h"
#include "syncml/dispatcher.h"
#include "text/text.h"
#include "xml/memory.h"
#include "xml/xml_serializer.h"

namespace {

// Used when the preferences name no server: a single-label name that the
// site maps to its Corvane server (hosts file or local DNS), so an empty
// record never sends credentials to a public Internet host.
constexpr const char* kDefaultServerHost = "corvane-sync";
constexpr uint16_t kDefaultPort = 80;
constexpr uint8_t kDefaultSyncMode = 200;
constexpr uint8_t kAlertRefreshFromServer = 205;

// An address that names its scheme is used as it stands; "https://" is one.
char* ServerUrl(const char* address) {
  if (std::strstr(address, "http:") != nullptr || std::strncmp(address, "https://", 8) == 0)
    return TextDuplicate(address);
  return TextJoin("http://", address);
}

// No port in the preferences: 80, or for an https: address the URL's port
// (443 unless it names one).
uint16_t ServerPort(int16_t serverPort, const char* url) {
  if (serverPort != 0) return static_cast<uint16_t>(serverPort);
  UrlParts parts;
  return HttpParseUrl(url, &parts) && parts.secure ? static_cast<uint16_t>(parts.port) : kDefaultPort;
}

void FillSession(SyncSession* session, const char* serverAddress, int16_t serverPort, const char* userName,
                 const char* password, SyncTarget* first) {
  session->userName = TextDuplicate(userName);
  session->password = TextDuplicate(password);
  session->connection.url = ServerUrl(serverAddress);
  session->syncMode = kDefaultSyncMode;
  session->targets = first;
  session->connection.port = ServerPort(serverPort, session->connection.url);
  session->connection.acceptLanguage = TextDuplicate("en-us");
  session->connection.contentType = TextDuplicate("application/vnd.syncml+xml");
  session->connection.accept = TextDuplicate("application/vnd.syncml+xml");
  session->authType = TextDuplicate(kAuthClear);
  session->reader.deliver = DispatchElementEvent;
}

// A failure during set-up: shown, handed to the host, and the state returned.
// A transfer that failed because the user cancelled it ends as cancelled.
uint8_t FailSetup(SyncSession* session, uint8_t state) {
  if (UpdateStatus(session) == kStateAborted) return kStateAborted;
  session->state = state;
  session->displayState = state;
  UpdateStatus(session);
  return state;
}

bool Connect(SyncSession* session) {
  return HttpConnect(&session->connection) == 0 || HttpConnect(&session->connection) == 0;
}

}  // namespace

int16_t OpenSession(int32_t /*number*/) {
  SessionSlot();
  return 0;
}

void ConfigureSession(int32_t number, const char* serverAddress, int16_t serverPort, const char* userName,
                      const char* password, SyncTarget* first) {
  OpenSession(number);
  SyncSession* session = SessionSlot();
  if (serverAddress == nullptr || *serverAddress == '\0') serverAddress = kDefaultServerHost;
  if (userName == nullptr || password == nullptr || first == nullptr) return;
  ReleaseSessionLeftovers(session);
  std::memset(static_cast<void*>(session), 0, sizeof *session);
  if (HttpStartup() == 0) {
    FillSession(session, serverAddress, serverPort, userName, password, first);
    StartSession(session);
  }
  for (SyncTarget* target = session->targets; target != nullptr; target = target->next)
    target->finalState = session->state;
}

uint8_t StartSession(SyncSession* session) {
  for (SyncTarget* target = session->targets; target != nullptr; target = target->next) {
    if (target->syncMode == 0) target->syncMode = kAlertRefreshFromServer;
    // Cleared when one of the target's records cannot be read.
    target->completed = 1;
  }
  RemoveLeftoverFiles();
  LocalTakeTreeLoss();  // a loss of an earlier session is no concern of this one
  OpenStatusWindow(session);
  ClearCancelFlag();
  HttpWatchCancel(&CancelFlag);  // so connects and transfers give way to Cancel
  if (!Connect(session)) return FailSetup(session, kStateNoConnection);
  if (UpdateStatus(session) == kStateAborted) return kStateAborted;
  session->displayState = kDisplaySending;
  if (UpdateStatus(session) == kStateAborted) return kStateAborted;
  session->sessionId = SessionTimeStamp();
  NoteMapsInFlight(session);
  session->outgoing = ComposeInitialPackage(session);
  session->connection.contentLength = XmlEncodedLength(session->outgoing);
  if (LocalTakeTreeLoss()) {
    // A record that could not be parked would be missing from the package.
    DiscardMessage(&session->outgoing);
    return FailSetup(session, kStateUnknownError);
  }
  if (UpdateStatus(session) == kStateAborted) {
    DiscardMessage(&session->outgoing);
    return kStateAborted;
  }
  const int sent = SendTree(session->outgoing, session);
  DiscardMessage(&session->outgoing);
  if (sent == kStateAborted || session->state == kStateAborted) return kStateAborted;
  if (session->bytesSent != session->connection.contentLength) return FailSetup(session, kStateNoConnection);
  if (UpdateStatus(session) == kStateAborted) return kStateAborted;
  return session->state;
}
