// Pieces of the HTTP client below its public calls, and its fixed limits.
#pragma once
#include <cstdint>

#include "net/http_connection.h"

// Waits and limits, in milliseconds of the platform clock.
// One wait for the socket to become ready: data is taken as soon as it
// arrives, and between waits Cancel and the limits below are looked at, so a
// Cancel ends any wait within this time.
constexpr uint32_t kReceiveRetryMs = 1000;
// A peer that neither sends nor closes (nor reads, while we send) for this
// long is taken as lost, so a stalled server cannot hang a HotSync for ever.
constexpr int64_t kIdleLimitMs = 120000;
// A connection not made within this time is given up (a host that drops
// our packets, a full accept queue).
constexpr int64_t kConnectLimitMs = 30000;
// The time budget of one exchange: it may spend this long waiting for its
// peer, plus one second for every kMinimumRate bytes it moved, so a server
// that trickles its reply slower than that on average is cut off.
constexpr int64_t kExchangeAllowanceMs = 120000;
constexpr int64_t kMinimumRate = 1024;  // bytes per second
constexpr int kReceivePasses = 30;  // end-of-stream reports tolerated by one receive

constexpr int32_t kSendPiece = 1024;      // bytes per socket send
constexpr int32_t kReceivePiece = 32767;  // bytes per socket receive (16-bit counts)
constexpr int32_t kResponseLineSize = 200;
constexpr int32_t kChunkLineSize = 255;
// A response header (interim responses included) longer than this is refused.
constexpr int32_t kResponseHeaderLimit = 262144;
constexpr int32_t kRequestHeaderSize = 1000;
// A longer request header (a very long request target) is sent whole from the
// heap up to this size and refused beyond it.
constexpr int32_t kRequestHeaderLimit = 65536;
// Longest over-long header line that is skipped through to its end.
constexpr int32_t kSkippedLineLimit = 65536;

// Result of the socket layer when the operation would block.
constexpr int32_t kSockWouldBlock = -2;

// HttpSendRequestHeader: 0 some bytes went out, -1 none did, or refused.
constexpr int kRequestHeaderRefused = -2;

int HttpSendRequestHeader(HttpConnection* connection);
void HttpReadResponseHeader(HttpConnection* connection);
int32_t HttpReadChunk(HttpConnection* connection, void* buffer, int32_t size);
// One line into a zeroed buffer: its length with the LF, -1 when no byte
// came, 0 when the room ran out before an LF.
int32_t HttpReadLine(HttpConnection* connection, char* buffer, int32_t capacity);
// Reads and drops bytes through the next LF, at most limit bytes; true when
// the LF was seen.
bool HttpSkipThroughLf(HttpConnection* connection, int32_t limit);
// Receives n bytes; fewer when the stream ended, or when the wait was given
// up (idle peer, time budget spent, Cancel, an error), which marks the reply cut.
int32_t HttpReceive(HttpConnection* connection, void* buffer, int32_t n);
int32_t HttpSendAll(HttpConnection* connection, const void* data, int32_t n);
// Completes a connect (started: 1 while still in progress) and, for a
// secure URL, the TLS handshake with the host: true once done; false when
// either failed, the two took kConnectLimitMs, or the user cancelled.
bool HttpEstablish(HttpConnection* connection, int started, const UrlParts& url);
// True once the watched Cancel flag is set.
bool HttpCancelled();
// Hexadecimal value of a chunk-size text; values past 32 bits are held at 2^32.
// *end, when given, gets the first character that is not a digit.
int64_t ParseHex(const char* text, const char** end = nullptr);
// Leading decimal digits of a text; 0 without any, held at INT32_MAX.
int32_t ParseDecimal(const char* text);

// Over the connection's secure stream when it has one, else its socket.
int32_t SockSend(HttpConnection* connection, const void* data, int32_t length);
int32_t SockReceive(HttpConnection* connection, void* buffer, int32_t length);
// What a send or receive that would block waits for.
platform::SocketReady SockWaitFor(const HttpConnection& connection, platform::SocketReady what);
int SockClose(platform::Socket socket);
