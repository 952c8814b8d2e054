// The thin layer over the platform sockets (or the secure stream over one):
// sends of at most 1 KiB and
// receives of at most 32,767 bytes a call. Neither blocks: would-block comes
// back as kSockWouldBlock and the caller waits for the socket, bounded by the
// idle limit, so a peer that stops reading cannot hold a send for ever.
#include "net/http_internal.h"

namespace {

int32_t SocketResult(int64_t result) {
  if (result == platform::kSocketWouldBlock) return kSockWouldBlock;
  return result < 0 ? -1 : static_cast<int32_t>(result);
}

}  // namespace

int32_t SockSend(HttpConnection* connection, const void* data, int32_t length) {
  const size_t piece = static_cast<size_t>(length < kSendPiece ? length : kSendPiece);
  if (connection->tls != nullptr) return SocketResult(platform::TlsSend(connection->tls, data, piece));
  return SocketResult(platform::SocketSend(connection->socket, data, piece));
}

int32_t SockReceive(HttpConnection* connection, void* buffer, int32_t length) {
  const size_t piece = static_cast<size_t>(length < kReceivePiece ? length : kReceivePiece);
  if (connection->tls != nullptr) return SocketResult(platform::TlsReceive(connection->tls, buffer, piece));
  return SocketResult(platform::SocketReceive(connection->socket, buffer, piece));
}

// A secure stream may need the other direction first (a handshake message).
platform::SocketReady SockWaitFor(const HttpConnection& connection, platform::SocketReady what) {
  return connection.tls != nullptr ? platform::TlsWaitFor(connection.tls) : what;
}

int SockClose(platform::Socket socket) { return platform::SocketClose(socket); }
