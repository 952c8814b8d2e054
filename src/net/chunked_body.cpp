// Chunked response bodies: a chunk's data goes straight into the reader's
// buffer, so memory does not grow with the size a server announces; a read
// never spans two chunks.
#include <cstring>

#include "net/http_internal.h"
#include "text/text.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The chunk-size line: hexadecimal digits, maybe blanks, then an extension
// (";...", of any length, passed over) or the line end. The size, or -1 when
// the line is lost or is not a size.
int64_t ReadChunkSize(HttpConnection* connection) {
  char line[kChunkLineSize];
  MemFill(line, 0, sizeof line);
  const int32_t got = HttpReadLine(connection, line, sizeof line);
  if (got < 0) return -1;
  const char* end = nullptr;
  const int64_t size = ParseHex(line, &end);
  if (end == line) return -1;
  while (IsBlank(*end)) ++end;
  const bool lineEnds = std::strcmp(end, "\r\n") == 0 || std::strcmp(end, "\n") == 0;
  if (got > 0) return *end == ';' || lineEnds ? size : -1;
  // No line end within the buffer: only an extension may run on.
  if (*end != ';' || !HttpSkipThroughLf(connection, INT32_MAX)) return -1;
  return size;
}

// Passes over the trailer fields through the empty line that ends the body.
bool SkipTrailer(HttpConnection* connection) {
  for (int32_t total = 0; total <= kResponseHeaderLimit;) {
    char line[kResponseLineSize];
    MemFill(line, 0, sizeof line);
    const int32_t got = HttpReadLine(connection, line, sizeof line);
    if (got < 0) return false;
    if (std::strcmp(line, "\r\n") == 0 || std::strcmp(line, "\n") == 0) return true;
    if (got == 0 && !HttpSkipThroughLf(connection, kSkippedLineLimit)) return false;
    total += got > 0 ? got : kResponseLineSize;
  }
  return false;
}

// Starts the next chunk. Returns 0 when its data follows (its size in
// bodyLeft, and in contentLength as far as it goes), or the result HttpRead
// gives instead: 0 when the reply was cut, -1 when the body has ended.
int32_t NextChunk(HttpConnection* connection) {
  connection->chunkPos = 0;
  connection->contentLength = 0;
  const int64_t size = ReadChunkSize(connection);
  if (size < 0) {
    connection->replyCut = true;  // lost, or a size line that is no size
    return 0;
  }
  if (size == 0) {
    connection->bodyEnded = true;
    if (!SkipTrailer(connection)) connection->replyCut = true;
    return -1;
  }
  connection->bodyLeft = size;
  connection->contentLength = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
  return 0;
}

}  // namespace

int32_t HttpReadChunk(HttpConnection* connection, void* buffer, int32_t size) {
  if (connection->bodyLeft <= 0) {
    const int32_t ended = NextChunk(connection);
    if (connection->bodyLeft <= 0) return ended;
  }
  const int32_t wanted = connection->bodyLeft < size ? static_cast<int32_t>(connection->bodyLeft) : size;
  const int32_t got = HttpReceive(connection, buffer, wanted);
  connection->bodyLeft -= got;
  connection->chunkPos += static_cast<uint32_t>(got);
  if (got < wanted) {
    connection->replyCut = true;  // the stream ended within the chunk
    connection->bodyLeft = 0;
    connection->bodyEnded = true;
  } else if (connection->bodyLeft == 0 && !HttpSkipThroughLf(connection, 2)) {
    // The chunk's data must be followed by its line end: anything else
    // means the size did not tell the truth.
    connection->replyCut = true;
    connection->bodyEnded = true;
  }
  return got;
}
