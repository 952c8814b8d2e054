// The response header: status, Content-Type, Content-Length and
// Transfer-Encoding, found by searching each line for their names.
#include <cstring>

#include "net/http_internal.h"
#include "text/text.h"
#include "xml/memory.h"

namespace {

// The value of a header line: after the first ":", leading spaces skipped, up
// to the line's end. The line end never enters the value, so a value taken
// into the next request cannot break its header.
void HeaderValue(const char* line, char* value, size_t valueSize) {
  value[0] = '\0';
  const char* colon = std::strchr(line, ':');
  if (colon == nullptr) return;
  const char* start = colon + 1;
  while (*start == ' ') ++start;
  const size_t count = std::strcspn(start, "\r\n");
  if (count >= valueSize) return;
  std::memcpy(value, start, count);
  value[count] = '\0';
}

bool Contains(const char* text, const char* part) { return TextFind(text, part) != nullptr; }

void InterpretLine(HttpConnection* connection, const char* line) {
  char value[kResponseLineSize];
  if (Contains(line, "HTTP/1") && Contains(line, "200")) {
    connection->status = kHttpStatusOk;
  } else if (Contains(line, "Content-Type")) {
    HeaderValue(line, value, sizeof value);
    MemFree(connection->contentType);
    connection->contentType = TextDuplicate(value);
  } else if (Contains(line, "Content-Length")) {
    HeaderValue(line, value, sizeof value);
    connection->contentLength = ParseDecimal(value);
  } else if (Contains(line, "Transfer-Encoding")) {
    HeaderValue(line, value, sizeof value);
    connection->chunked = Contains(value, "chunked") ||
                          (Contains(value, "Chunked") && !Contains(value, "Not") && !Contains(value, "No"));
  }
}

}  // namespace

void HttpReadResponseHeader(HttpConnection* connection) {
  connection->status = kHttpStatusOther;
  connection->contentLength = 0;
  connection->chunked = false;
  connection->chunkPos = 0;
  connection->replyCut = false;
  char line[kResponseLineSize];
  for (;;) {
    MemFill(line, 0, sizeof line);
    const int32_t got = HttpReadLine(connection, line, sizeof line);
    if (std::strcmp(line, "\r\n") == 0) break;
    InterpretLine(connection, line);
    // The connection was lost within the header, or a line longer than the
    // buffer could not be passed over to its end (stopping inside it would
    // hand the rest of the header to the reader as body).
    if (got < 0 || (got == 0 && !HttpSkipThroughLf(connection, kSkippedLineLimit))) {
      connection->replyCut = true;
      break;
    }
  }
  // A chunked body is always read through its chunk-size lines.
  if (connection->chunked) connection->contentLength = 0;
}
