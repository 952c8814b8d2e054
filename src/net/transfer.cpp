// Moving bytes over the connection's socket: receives that wait for data to
// arrive, sends that wait for room, both giving up on a peer idle too long.
#include "net/http_internal.h"
#include "platform/clock.h"

namespace {

enum class PeerWait { Ready, StillWaiting, GiveUp };

// One wait of up to a retry period for the socket to be ready. Gives up when
// the wait fails or the peer has been idle for the whole idle limit; the
// connection is then taken as lost, so later reads and writes end at once
// instead of sitting through the idle limit again.
PeerWait WaitForPeer(platform::Socket socket, platform::SocketReady what, int64_t lastProgressMs) {
  const int ready = platform::SocketWait(socket, what, kReceiveRetryMs);
  if (ready > 0) return PeerWait::Ready;
  if (ready == 0 && platform::ClockNowMs() - lastProgressMs < kIdleLimitMs) return PeerWait::StillWaiting;
  platform::SocketShutdown(socket);
  return PeerWait::GiveUp;
}

}  // namespace

int32_t HttpReceive(HttpConnection* connection, void* buffer, int32_t n) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  int32_t received = 0;
  int64_t lastProgressMs = platform::ClockNowMs();
  for (int pass = 0; pass < kReceivePasses && received < n; ++pass) {
    while (received < n) {
      const int32_t got = SockReceive(connection->socket, bytes + received, n - received);
      if (got > 0) {
        received += got;
        lastProgressMs = platform::ClockNowMs();
      } else if (got == 0) {
        break;  // end of stream: this pass is over
      } else if (got != kSockWouldBlock ||
                 WaitForPeer(connection->socket, platform::SocketReady::Read, lastProgressMs) ==
                     PeerWait::GiveUp) {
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
    const int32_t put = SockSend(connection->socket, bytes + sent, n - sent);
    if (put > 0) {
      sent += put;
      lastProgressMs = platform::ClockNowMs();
    } else if (put != kSockWouldBlock ||
               WaitForPeer(connection->socket, platform::SocketReady::Write, lastProgressMs) ==
                   PeerWait::GiveUp) {
      break;  // an error, nothing went out, or the peer stopped reading
    }
  }
  return sent;
}
