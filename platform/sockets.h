// Stream sockets of the Windows stand-in: IPv4 TCP. Sends and receives never
// block: would-block is reported as such, and a caller that wants to block
// waits for readiness through the clock (SocketWait), so every wait is bounded.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// A socket handle. 0 is never a socket, so a zeroed record holds none.
using Socket = int32_t;
constexpr Socket kNoSocket = 0;

// Results of SocketSend / SocketReceive besides a byte count.
constexpr int64_t kSocketWouldBlock = -2;
constexpr int64_t kSocketError = -1;

// Starts the sockets library at the requested version: 0, or -1 on failure.
int SocketStartup(int version);
// Tests: make every later start-up fail (or succeed again).
void SocketFailStartup(bool fail);

Socket SocketCreate();  // IPv4 stream socket over TCP, non-blocking; kNoSocket on failure
// The first IPv4 address of a host name or dotted address, in network order.
bool SocketResolve(const char* host, uint32_t* addressNetworkOrder);
// Starts connecting to an IPv4 address (network order) and port (host
// order) without waiting: 0 connected, 1 in progress (wait until the socket is
// writable, then ask SocketConnectResult), -1 failed.
int SocketConnect(Socket socket, uint32_t addressNetworkOrder, uint16_t port);
// The outcome of a connect that was in progress: 0 connected, -1 failed.
int SocketConnectResult(Socket socket);

// Bytes sent or received (0 from a receive: the peer ended the stream),
// kSocketWouldBlock, or kSocketError.
int64_t SocketSend(Socket socket, const void* data, size_t length);
int64_t SocketReceive(Socket socket, void* buffer, size_t length);

enum class SocketReady { Read, Write };
// Waits at most statedMs (through the clock) until the socket can be read
// (data, end of stream or error) or written: 1 ready, 0 time out, -1 failure.
int SocketWait(Socket socket, SocketReady what, uint32_t statedMs);

// Ends both directions at once: later receives see end of stream, sends fail.
int SocketShutdown(Socket socket);  // 0 or -1
int SocketClose(Socket socket);  // 0, or -1 when it was not an open socket

}  // namespace platform
