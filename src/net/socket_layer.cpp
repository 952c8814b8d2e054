// The thin layer over the platform sockets: blocking sends of at most 1 KiB,
// non-blocking receives, would-block reported as kSockWouldBlock.
#include "net/http_internal.h"

namespace {

int32_t SocketResult(int64_t result) {
  if (result == platform::kSocketWouldBlock) return kSockWouldBlock;
  return result < 0 ? -1 : static_cast<int32_t>(result);
}

}  // namespace

int32_t SockSend(platform::Socket socket, const void* data, int32_t length) {
  if (platform::SocketSetNonBlocking(socket, false) != 0) return -1;
  const int32_t piece = length < kSendPiece ? length : kSendPiece;
  return SocketResult(platform::SocketSend(socket, data, static_cast<size_t>(piece)));
}

int32_t SockReceive(platform::Socket socket, void* buffer, int32_t length) {
  if (platform::SocketSetNonBlocking(socket, true) != 0) return -1;
  const int32_t piece = length < kReceivePiece ? length : kReceivePiece;
  return SocketResult(platform::SocketReceive(socket, buffer, static_cast<size_t>(piece)));
}

int SockClose(platform::Socket socket) { return platform::SocketClose(socket); }
