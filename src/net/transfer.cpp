// Moving bytes over the connection's socket: receives that wait for data to
// arrive, sends that wait for room, and connects that wait for the peer. Every
// wait is cut into short slices, between which Cancel, the idle limit and the
// exchange's time budget are looked at.
#include "net/http_internal.h"
#include "platform/clock.h"

namespace {

const volatile uint8_t* watchedCancel = nullptr;

enum class PeerWait { Ready, StillWaiting, GiveUp };

// The exchange has waited longer than its allowance plus what its bytes bought.
bool BudgetSpent(const HttpConnection& connection) {
  return connection.waitedMs > kExchangeAllowanceMs + connection.movedBytes * 1000 / kMinimumRate;
}

// One wait of up to a slice for the socket to be ready; bytes already there
// are taken without waiting, so a trickling peer still comes here between
// its bytes. Gives up on Cancel, when the wait fails, when the peer has been
// idle for the whole idle limit, or when the exchange's budget is spent; the
// connection is then taken as lost, so later reads and writes end at once
// instead of waiting again.
PeerWait WaitForPeer(HttpConnection* connection, platform::SocketReady what, int64_t lastProgressMs) {
  int ready = -1;
  if (!HttpCancelled() && !BudgetSpent(*connection)) {
    const int64_t before = platform::ClockNowMs();
    ready = platform::SocketWait(connection->socket, SockWaitFor(*connection, what), kReceiveRetryMs);
    connection->waitedMs += platform::ClockNowMs() - before;
  }
  if (ready > 0) return PeerWait::Ready;
  if (ready == 0 && platform::ClockNowMs() - lastProgressMs < kIdleLimitMs) return PeerWait::StillWaiting;
  platform::SocketShutdown(connection->socket);
  connection->replyCut = true;
  return PeerWait::GiveUp;
}

}  // namespace

void HttpWatchCancel(const volatile uint8_t* flag) { watchedCancel = flag; }

bool HttpCancelled() { return watchedCancel != nullptr && *watchedCancel != 0; }

namespace {

// Waits until the socket is ready as asked; false on failure, at the
// deadline, or on Cancel.
bool WaitBefore(HttpConnection* connection, int64_t deadlineMs, platform::SocketReady what) {
  while (!HttpCancelled() && platform::ClockNowMs() < deadlineMs) {
    const int ready = platform::SocketWait(connection->socket, what, kReceiveRetryMs);
    if (ready != 0) return ready > 0;
  }
  return false;
}

}  // namespace

bool HttpEstablish(HttpConnection* connection, int started, const UrlParts& url) {
  const int64_t deadlineMs = platform::ClockNowMs() + kConnectLimitMs;
  if (started > 0 && (!WaitBefore(connection, deadlineMs, platform::SocketReady::Write) ||
                      platform::SocketConnectResult(connection->socket) != 0))
    return false;
  if (!url.secure) return true;
  connection->tls = platform::TlsStart(connection->socket, url.host);
  if (connection->tls == nullptr) return false;
  for (;;) {
    const int done = platform::TlsHandshake(connection->tls);
    if (done != 0) return done > 0;
    if (!WaitBefore(connection, deadlineMs, platform::TlsWaitFor(connection->tls))) return false;
  }
}

int32_t HttpReceive(HttpConnection* connection, void* buffer, int32_t n) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  int32_t received = 0;
  int64_t lastProgressMs = platform::ClockNowMs();
  for (int pass = 0; pass < kReceivePasses && received < n; ++pass) {
    while (received < n) {
      const int32_t got = SockReceive(connection, bytes + received, n - received);
      if (got > 0) {
        received += got;
        connection->movedBytes += got;
        lastProgressMs = platform::ClockNowMs();
      } else if (got == 0) {
        break;  // end of stream: this pass is over
      } else if (got != kSockWouldBlock) {
        connection->replyCut = true;
        return received;
      } else if (WaitForPeer(connection, platform::SocketReady::Read, lastProgressMs) == PeerWait::GiveUp) {
        return received;
      }
    }
  }
  return received;
}

int32_t HttpSendAll(HttpConnection* connection, const void* data, int32_t n) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  int32_t sent = 0;
  int64_t lastProgressMs = platform::ClockNowMs();
  while (sent < n) {
    const int32_t put = SockSend(connection, bytes + sent, n - sent);
    if (put > 0) {
      sent += put;
      connection->movedBytes += put;
      lastProgressMs = platform::ClockNowMs();
    } else if (put != kSockWouldBlock ||
               WaitForPeer(connection, platform::SocketReady::Write, lastProgressMs) == PeerWait::GiveUp) {
      break;  // an error, nothing went out, or the peer stopped reading
    }
  }
  return sent;
}
