// The plug-in's HTTP/1.1 client: one TCP connection per exchange, a POST of a
// SyncAgent message or a GET of a download, plain or chunked replies.
//
// Use: HttpConnect; for a POST, HttpWrite the body (the first write sends the
// request header); HttpRead until it gives 0 or -1 (the first read takes the
// response header, and for a GET first sends the request header); HttpClose.
#pragma once
#include <cstdint>

#include "platform/sockets.h"
#include "platform/tls.h"

struct SyncSession;

// One client connection. The owner zeroes it before first use and sets url,
// port and the header values; texts marked owned are released by the owner.
struct HttpConnection {
  char* url;              // full URL with its scheme
  uint16_t port;          // TCP port to connect to
  char* contentType;      // owned; sent with a POST, replaced by each response's
  char* accept;           // Accept value; the line is left out when absent
  char* acceptLanguage;   // Accept-Language value; left out when absent
  int32_t contentLength;  // body length to send / response length / current chunk length
  char* requestTarget;    // owned; when present, sent in place of the URL's path
  platform::Socket socket;
  bool responseHeaderPending;
  bool requestHeaderPending;
  // Read position within the current chunk, or within a plain body. 32 bits
  // wide, so chunks and bodies beyond 64 KiB are read like any other.
  uint32_t chunkPos;
  bool chunked;  // the response body uses chunked transfer coding
  uint8_t status;            // kHttpStatusOk or kHttpStatusOther
  char* method;              // absent: POST; "GET": GET
  SyncSession* owner;        // set by the file download, which reports through it
  // The reply ended before it was complete: the peer closed, failed or went
  // idle within its header or body. Cleared when a response header is read,
  // so a reader can tell a whole reply from one that was cut off.
  bool replyCut;
  // Body framing: bytes of the current chunk or of a plain body still to
  // come; a plain body without a length runs to the connection's close.
  int64_t bodyLeft;
  bool bodyUntilClose;
  bool bodyEnded;  // the body was read to its end: later reads give 0
  // The exchange's waiting so far and the bytes it moved, for its time budget.
  int64_t waitedMs;
  int64_t movedBytes;
  platform::TlsStream* tls;  // owned; the secure stream of an https: URL
};

constexpr uint8_t kHttpStatusOk = 1;     // the status line said 200
constexpr uint8_t kHttpStatusOther = 2;  // anything else, or no status line

// The parts of a URL, zeroed before they are filled.
struct UrlParts {
  char host[255];   // host name or dotted address
  char path[1025];  // from the first "/" after the host, query included
  int32_t port;     // 80, 443 after "https://", or the explicit port
  bool secure;      // the URL began with "https://"
};

// Starts the sockets library: 0, or -1 when it cannot be had.
int HttpStartup();
// The user's Cancel flag, watched during every wait of every connection: once
// it is set, connects and transfers give up within a fraction of a second.
// Null watches nothing.
void HttpWatchCancel(const volatile uint8_t* flag);

// Splits a URL. False when it names no host, or a part does not fit its
// field, or its port is not 1-65535; host and path are then left empty.
bool HttpParseUrl(const char* url, UrlParts* parts);
char* HttpUrlHost(const char* url);  // heap copy, or null when empty
char* HttpUrlPath(const char* url);  // heap copy, or null when empty
uint16_t HttpUrlPort(const char* url);

// 0 when connected, -1 when the URL has no usable host, the host does not
// resolve, or the connection cannot be made. For an https: URL the
// connection is a secure stream whose server certificate was verified for
// the URL's host; nothing is sent before that.
int HttpConnect(HttpConnection* connection);
// Body bytes sent (the request header not counted).
int32_t HttpWrite(HttpConnection* connection, const void* data, int32_t length);
// Body bytes placed in the buffer (1 to size); 0 when there is nothing (more)
// to read; -1 when the response was not a 200 or a chunked body has ended.
int32_t HttpRead(HttpConnection* connection, void* buffer, int32_t size);
// The result of closing the socket: 0, or -1 when none was open.
int HttpClose(HttpConnection* connection);
