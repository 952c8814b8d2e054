// The response header: the status line (first line only, interim 1xx
// responses passed over), then the fields, each matched by its whole name
// without regard to case: Content-Type, Content-Length, Transfer-Encoding.
// The body's framing follows from them: chunked, a length, or to the close.
#include <cstring>

#include "net/http_internal.h"
#include "text/text.h"
#include "xml/memory.h"

namespace {

enum class Line { Text, Empty, Skipped, Lost };

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One header line into the buffer (zeroed first), counted against the
// header's limit. A line longer than the buffer is passed over whole and not
// interpreted; LF alone ends a line as well as CR LF.
Line NextLine(HttpConnection* connection, char* line, int32_t* total) {
  MemFill(line, 0, kResponseLineSize);
  const int32_t got = HttpReadLine(connection, line, kResponseLineSize);
  if (got < 0) return Line::Lost;
  *total += got > 0 ? got : kResponseLineSize;
  if (got == 0 && !HttpSkipThroughLf(connection, kSkippedLineLimit)) return Line::Lost;
  if (*total > kResponseHeaderLimit) return Line::Lost;
  if (got == 0) return Line::Skipped;
  return std::strcmp(line, "\r\n") == 0 || std::strcmp(line, "\n") == 0 ? Line::Empty : Line::Text;
}

// "HTTP/1.x NNN ..." gives NNN; anything else -1.
int StatusCode(const char* line) {
  if (std::strncmp(line, "HTTP/1.", 7) != 0 || !IsDigit(line[7]) || line[8] != ' ') return -1;
  const char* code = line + 9;
  if (!IsDigit(code[0]) || !IsDigit(code[1]) || !IsDigit(code[2])) return -1;
  if (code[3] != ' ' && code[3] != '\r' && code[3] != '\n' && code[3] != '\0') return -1;
  return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
}

// Splits "Name: value" in place: the name ends at the colon (a name with
// blanks in it is no field), the value loses its surrounding blanks and the
// line end, so a value taken into the next request cannot break its header.
bool SplitField(char* line, const char** name, const char** value) {
  char* colon = std::strchr(line, ':');
  if (colon == nullptr || colon == line) return false;
  for (const char* c = line; c < colon; ++c)
    if (IsBlank(*c)) return false;
  *colon = '\0';
  char* start = colon + 1;
  while (IsBlank(*start)) ++start;
  char* end = start + std::strcspn(start, "\r\n");
  while (end > start && IsBlank(end[-1])) --end;
  *end = '\0';
  *name = line;
  *value = start;
  return true;
}

// The body is chunked when chunked is the last coding applied.
bool LastCodingIsChunked(const char* value) {
  const char* last = std::strrchr(value, ',');
  last = last != nullptr ? last + 1 : value;
  while (IsBlank(*last)) ++last;
  return TextCompareNoCase(last, "chunked") == 0;
}

// A length of digits only; -1 otherwise.
int32_t LengthValue(const char* value) {
  if (!IsDigit(*value)) return -1;
  for (const char* c = value; *c != '\0'; ++c)
    if (!IsDigit(*c)) return -1;
  return ParseDecimal(value);
}

struct Framing {
  int32_t length = -1;  // -1: none given
  bool badLength = false;
};

void InterpretField(HttpConnection* connection, char* line, Framing* framing) {
  const char* name = nullptr;
  const char* value = nullptr;
  if (!SplitField(line, &name, &value)) return;
  if (TextCompareNoCase(name, "Content-Type") == 0) {
    MemFree(connection->contentType);
    connection->contentType = TextDuplicate(value);
  } else if (TextCompareNoCase(name, "Content-Length") == 0) {
    framing->length = LengthValue(value);
    framing->badLength = framing->length < 0;
  } else if (TextCompareNoCase(name, "Transfer-Encoding") == 0) {
    connection->chunked = LastCodingIsChunked(value);
  }
}

// Reads field lines through the empty line; false when the header was lost.
bool ReadFields(HttpConnection* connection, int32_t* total, Framing* framing) {
  char line[kResponseLineSize];
  for (;;) {
    const Line kind = NextLine(connection, line, total);
    if (kind == Line::Lost) return false;
    if (kind == Line::Empty) return true;
    if (kind == Line::Text && framing != nullptr) InterpretField(connection, line, framing);
  }
}

// Sets how the body is to be read once the header is in.
void SetFraming(HttpConnection* connection, const Framing& framing) {
  if (connection->chunked) {
    connection->contentLength = 0;  // always read through its chunk-size lines
  } else if (framing.badLength) {
    connection->status = kHttpStatusOther;  // a body whose end cannot be known is refused
  } else if (framing.length >= 0) {
    connection->contentLength = framing.length;
    connection->bodyLeft = framing.length;
  } else {
    // No length, no chunking: the body runs to the close. Until then its
    // length counts as the largest there is.
    connection->bodyUntilClose = true;
    connection->contentLength = INT32_MAX;
    connection->bodyLeft = INT64_MAX;
  }
}

}  // namespace

void HttpReadResponseHeader(HttpConnection* connection) {
  connection->status = kHttpStatusOther;
  connection->contentLength = 0;
  connection->chunked = false;
  connection->chunkPos = 0;
  connection->replyCut = false;
  connection->bodyLeft = 0;
  connection->bodyUntilClose = false;
  connection->bodyEnded = false;
  int32_t total = 0;
  char line[kResponseLineSize];
  for (;;) {
    const Line kind = NextLine(connection, line, &total);
    if (kind == Line::Lost) connection->replyCut = true;
    if (kind != Line::Text) return;  // no status line: not a reply this client understands
    const int code = StatusCode(line);
    if (code < 0) return;
    // Interim responses (100 Continue, 102, 103) come before the real one.
    const bool interim = code >= 100 && code < 200 && code != 101;
    if (!interim && code == 200) connection->status = kHttpStatusOk;
    Framing framing;
    if (!ReadFields(connection, &total, interim ? nullptr : &framing)) {
      connection->replyCut = true;
      return;
    }
    if (!interim) {
      SetFraming(connection, framing);
      return;
    }
  }
}
