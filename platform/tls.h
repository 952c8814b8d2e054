// Secure streams, as the operating system offers them to a program: TLS on
// a connected socket, on OpenSSL. The server's certificate chain is checked
// against the system's trust store, plus the CA file named by the
// environment variable CORVANE_CA_FILE (for private services), and its name
// against the host. Like the sockets, nothing here blocks: would-block comes
// back as such, with the readiness of the socket to wait for.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/sockets.h"

namespace platform {

struct TlsStream;

// Extra trust anchors for private services: a PEM file of CA certificates.
constexpr const char* kTlsCaFileVariable = "CORVANE_CA_FILE";

// A client stream for the host (name or dotted address) on a connected
// socket; null when TLS cannot be had. Nothing is sent until TlsHandshake.
TlsStream* TlsStart(Socket socket, const char* host);
// One step of the handshake: 1 done with the server's certificate verified,
// 0 not yet (wait for TlsWaitFor, then call again), -1 failed or not verified.
int TlsHandshake(TlsStream* stream);
// As SocketSend / SocketReceive: bytes, kSocketWouldBlock or kSocketError;
// a receive gives 0 when the server ended the stream.
int64_t TlsSend(TlsStream* stream, const void* data, size_t length);
int64_t TlsReceive(TlsStream* stream, void* buffer, size_t length);
// After a would-block or an unfinished handshake: what to wait for.
SocketReady TlsWaitFor(const TlsStream* stream);
// Ends the stream and frees it; the socket stays open for its owner to close.
void TlsEnd(TlsStream* stream);

}  // namespace platform
