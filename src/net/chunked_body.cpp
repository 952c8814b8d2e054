// Chunked response bodies: each chunk is read whole, then handed out in
// pieces; a read never spans two chunks.
#include <cstring>

#include "net/http_internal.h"
#include "text/text.h"
#include "xml/memory.h"

namespace {

void DropChunk(HttpConnection* connection) {
  MemFree(connection->chunkData);
  connection->chunkData = nullptr;
}

// Reads the next chunk into chunkData. Returns 0 when it was read (its length
// in contentLength, maybe 0), or the result HttpRead gives instead: 0 when
// nothing more can be read, -1 when the body has ended.
int32_t NextChunk(HttpConnection* connection) {
  char line[kChunkLineSize];
  MemFill(line, 0, sizeof line);
  const int32_t got = HttpReadLine(connection, line, sizeof line);
  connection->chunkPos = 0;
  connection->contentLength = 0;
  if (got < 0) connection->replyCut = true;  // the stream ended before the last chunk
  if (got <= 0) return 0;
  if (std::strncmp(line, "0\r\n", 3) == 0) {
    DropChunk(connection);
    HttpSkipThroughLf(connection, 2);  // the CR LF closing the body; trailers are not read
    return -1;
  }
  const int64_t size = ParseHex(line);
  DropChunk(connection);
  if (size > kMaxChunkSize) return -1;  // absurd size: end the body rather than allocate it
  // Not cleared first: only the bytes that arrive are ever handed out, and a
  // hostile size line must not make us touch memory its data never fills.
  connection->chunkData = static_cast<unsigned char*>(MemAlloc(static_cast<int32_t>(size)));
  if (connection->chunkData == nullptr) return 0;
  connection->contentLength = HttpReceive(connection, connection->chunkData, static_cast<int32_t>(size));
  if (connection->contentLength < size) connection->replyCut = true;
  HttpSkipThroughLf(connection, 2);  // the CR LF after the chunk's data
  return 0;
}

}  // namespace

int32_t HttpReadChunk(HttpConnection* connection, void* buffer, int32_t size) {
  if (connection->contentLength < 0 || connection->chunkPos >= static_cast<uint32_t>(connection->contentLength)) {
    const int32_t ended = NextChunk(connection);
    if (connection->chunkData == nullptr) return ended;
  }
  const int64_t left = static_cast<int64_t>(connection->contentLength) - connection->chunkPos;
  const int32_t count = static_cast<int32_t>(left < size ? left : size);
  if (count <= 0) return 0;
  std::memcpy(buffer, connection->chunkData + connection->chunkPos, static_cast<size_t>(count));
  connection->chunkPos += static_cast<uint32_t>(count);
  return count;
}
