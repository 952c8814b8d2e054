// The client's public calls: start-up, connect, write, read, close.
#include "net/http_internal.h"
#include "text/text.h"

namespace {

bool IsGet(const HttpConnection& connection) {
  return connection.method != nullptr && TextCompareNoCase(connection.method, "GET") == 0;
}

// A plain body is read up to its Content-Length, so the read ends when the
// body is in rather than when the server closes; a body without a length
// runs to the close, which is then its end and not a cut.
int32_t ReadPlainBody(HttpConnection* connection, void* buffer, int32_t size) {
  const int64_t left = connection->bodyLeft;
  const int32_t wanted = left < size ? static_cast<int32_t>(left) : size;
  if (wanted <= 0) return 0;
  const int32_t got = HttpReceive(connection, buffer, wanted);
  connection->bodyLeft -= got;
  connection->chunkPos += static_cast<uint32_t>(got);
  if (got < wanted && !connection->replyCut) {
    if (connection->bodyUntilClose) {
      // Now the length is known: readers that count against it see it reached.
      connection->contentLength =
          connection->chunkPos > INT32_MAX ? INT32_MAX : static_cast<int32_t>(connection->chunkPos);
      connection->bodyEnded = true;
    } else {
      connection->replyCut = true;  // the stream ended before Content-Length
    }
  }
  return got;
}

int CloseSocket(HttpConnection* connection) {
  platform::TlsEnd(connection->tls);
  connection->tls = nullptr;
  const int result = SockClose(connection->socket);
  // Forgotten at once, so a second close cannot hit a descriptor reused since.
  connection->socket = platform::kNoSocket;
  return result;
}

}  // namespace

int HttpStartup() { return platform::SocketStartup(2) == 0 ? 0 : -1; }

int HttpConnect(HttpConnection* connection) {
  // A socket left open by an exchange that was never closed is not leaked.
  if (connection->socket != platform::kNoSocket) CloseSocket(connection);
  UrlParts url;
  if (!HttpParseUrl(connection->url, &url)) return -1;
  if (HttpCancelled()) return -1;
  const platform::Socket socket = platform::SocketCreate();
  if (socket == platform::kNoSocket) return -1;
  connection->socket = socket;
  connection->waitedMs = 0;
  connection->movedBytes = 0;
  // Name resolution cannot be interrupted; the connect and the handshake are
  // bounded and give way to Cancel.
  uint32_t address = 0;
  const int started =
      platform::SocketResolve(url.host, &address) ? platform::SocketConnect(socket, address, connection->port) : -1;
  if (started < 0 || !HttpEstablish(connection, started, url)) {
    CloseSocket(connection);  // never used again
    return -1;
  }
  connection->responseHeaderPending = true;
  connection->requestHeaderPending = true;
  return 0;
}

int32_t HttpWrite(HttpConnection* connection, const void* data, int32_t length) {
  if (connection->requestHeaderPending) {
    // A refused header leaves the flag set: no body goes out without it.
    if (HttpSendRequestHeader(connection) == kRequestHeaderRefused) return 0;
    connection->requestHeaderPending = false;
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  int32_t total = 0;
  while (bytes != nullptr && total < length) {
    const int32_t sent = HttpSendAll(connection, bytes + total, length - total);
    if (sent <= 0) break;
    total += sent;
  }
  return total;
}

int32_t HttpRead(HttpConnection* connection, void* buffer, int32_t size) {
  if (connection->responseHeaderPending) {
    if (IsGet(*connection) && HttpSendRequestHeader(connection) == kRequestHeaderRefused) return -1;
    HttpReadResponseHeader(connection);
    if (connection->status != kHttpStatusOk) return -1;
    connection->responseHeaderPending = false;
    if (connection->contentLength == 0 && !connection->chunked) return 0;
  }
  if (buffer == nullptr || size <= 0 || connection->bodyEnded) return 0;
  if (connection->chunked) return HttpReadChunk(connection, buffer, size);
  return ReadPlainBody(connection, buffer, size);
}

int HttpClose(HttpConnection* connection) {
  connection->responseHeaderPending = true;
  connection->requestHeaderPending = true;
  return CloseSocket(connection);
}
