// The thin layer over the platform sockets: sends of at most 1 KiB and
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

int32_t SockSend(platform::Socket socket, const void* data, int32_t length) {
  const int32_t piece = length < kSendPiece ? length : kSendPiece;
  return SocketResult(platform::SocketSend(socket, data, static_cast<size_t>(piece)));
}

int32_t SockReceive(platform::Socket socket, void* buffer, int32_t length) {
  const int32_t piece = length < kReceivePiece ? length : kReceivePiece;
  return SocketResult(platform::SocketReceive(socket, buffer, static_cast<size_t>(piece)));
}

int SockClose(platform::Socket socket) { return platform::SocketClose(socket); }
