/*
 * Checks the platform socket functions against a loopback listener. It covers the startup failure
 * switch, name resolution to IPv4 in network order, and a non-blocking connect finished through a
 * write-readiness wait. It also covers send and receive with would-block and end of stream,
 * readiness timeouts under the instant clock, shutdown, and refusals of kNoSocket. The peer side
 * uses raw accept, send, recv and close.
 */
#include "platform/sockets.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "instant_clock.h"
#include "loopback.h"

namespace {

using namespace platform;

uint32_t Loopback() { return htonl(INADDR_LOOPBACK); }

// A connect carried through to its outcome: 0 connected, -1 failed.
int ConnectAndWait(Socket socket, uint16_t port) {
  // A negative result failed at once and 0 connected at once. A positive result is still in
  // progress, so write readiness marks its end and SocketConnectResult gives the outcome.
  const int started = SocketConnect(socket, Loopback(), port);
  if (started <= 0) return started;
  if (SocketWait(socket, SocketReady::Write, 5000) != 1) return -1;
  return SocketConnectResult(socket);
}

TEST(Sockets, StartupCanBeMadeToFail) {
  EXPECT_EQ(SocketStartup(2), 0);
  SocketFailStartup(true);
  EXPECT_EQ(SocketStartup(2), -1);
  SocketFailStartup(false);
  EXPECT_EQ(SocketStartup(2), 0);
}

TEST(Sockets, ResolvesNamesAndDottedAddressesToIpv4) {
  uint32_t address = 0;
  ASSERT_TRUE(SocketResolve("127.0.0.1", &address));
  EXPECT_EQ(address, Loopback());
  ASSERT_TRUE(SocketResolve("localhost", &address));
  // The address converted to host order and shifted right by 24 leaves the first octet, so any
  // 127.x.x.x address passes.
  EXPECT_EQ(ntohl(address) >> 24, 127u);
  EXPECT_FALSE(SocketResolve("no-such-host.invalid", &address));
  EXPECT_FALSE(SocketResolve("", &address));
  EXPECT_FALSE(SocketResolve(nullptr, &address));
}

TEST(Sockets, ConnectSendReceiveWouldBlockAndEndOfStream) {
  LoopbackListener listener;
  ASSERT_NE(listener.port, 0);
  Socket socket = SocketCreate();
  ASSERT_NE(socket, kNoSocket);
  ASSERT_EQ(ConnectAndWait(socket, listener.port), 0);
  const int peer = ::accept(listener.fd, nullptr, nullptr);
  ASSERT_GE(peer, 0);

  char buffer[16];
  // Nothing has been sent yet, so the non-blocking receive returns kSocketWouldBlock instead of
  // waiting.
  EXPECT_EQ(SocketReceive(socket, buffer, sizeof buffer), kSocketWouldBlock);

  EXPECT_EQ(SocketSend(socket, "ping", 4), 4);
  char got[4];
  // MSG_WAITALL makes the peer's read block until all four bytes have arrived.
  ASSERT_EQ(::recv(peer, got, 4, MSG_WAITALL), 4);
  EXPECT_EQ(std::memcmp(got, "ping", 4), 0);

  ASSERT_EQ(::send(peer, "pong", 4, 0), 4);
  EXPECT_EQ(SocketWait(socket, SocketReady::Read, 5000), 1);
  EXPECT_EQ(SocketReceive(socket, buffer, sizeof buffer), 4);
  EXPECT_EQ(std::memcmp(buffer, "pong", 4), 0);

  ::close(peer);
  EXPECT_EQ(SocketWait(socket, SocketReady::Read, 5000), 1);
  // After the peer closes, the socket becomes readable and receive returns 0, meaning end of
  // stream.
  EXPECT_EQ(SocketReceive(socket, buffer, sizeof buffer), 0);
  EXPECT_EQ(SocketClose(socket), 0);
}

TEST(Sockets, ReadinessWaitTimesOutThroughTheInstantClock) {
  LoopbackListener listener;
  Socket socket = SocketCreate();
  ASSERT_EQ(ConnectAndWait(socket, listener.port), 0);
  const int peer = ::accept(listener.fd, nullptr, nullptr);
  InstantClock instant;
  const int64_t before = ClockNowMs();
  // No data is pending, so the read wait times out and the instant clock moves by the full 1000
  // ms. The write wait succeeds at once on the connected socket.
  EXPECT_EQ(SocketWait(socket, SocketReady::Read, 1000), 0);
  EXPECT_GE(ClockNowMs() - before, 1000);
  EXPECT_EQ(SocketWait(socket, SocketReady::Write, 1000), 1);
  ::close(peer);
  SocketClose(socket);
}

TEST(Sockets, ShutdownEndsTheStreamAtOnce) {
  LoopbackListener listener;
  Socket socket = SocketCreate();
  ASSERT_EQ(ConnectAndWait(socket, listener.port), 0);
  const int peer = ::accept(listener.fd, nullptr, nullptr);
  ASSERT_EQ(SocketShutdown(socket), 0);
  char buffer[4];
  // After shutdown, receive reports the end at once, even though the peer is still open and has
  // sent nothing.
  EXPECT_EQ(SocketReceive(socket, buffer, sizeof buffer), 0);
  EXPECT_EQ(SocketSend(socket, "x", 1), kSocketError);
  EXPECT_EQ(::recv(peer, buffer, sizeof buffer, 0), 0);  // the peer sees the end too
  ::close(peer);
  EXPECT_EQ(SocketClose(socket), 0);
  EXPECT_EQ(SocketShutdown(kNoSocket), -1);
}

TEST(Sockets, FailuresAreReportedByResult) {
  LoopbackListener listener;
  const uint16_t closedPort = listener.port;
  ::close(listener.fd);
  listener.fd = -1;
  Socket socket = SocketCreate();
  // ConnectAndWait returns -1 whether the refusal comes from the connect call itself or from its
  // later result.
  EXPECT_EQ(ConnectAndWait(socket, closedPort), -1);
  EXPECT_EQ(SocketClose(socket), 0);
  char buffer[4];
  EXPECT_EQ(SocketClose(kNoSocket), -1);
  EXPECT_EQ(SocketWait(kNoSocket, SocketReady::Read, 0), -1);
  EXPECT_EQ(SocketReceive(kNoSocket, buffer, sizeof buffer), kSocketError);
  EXPECT_EQ(SocketSend(kNoSocket, buffer, sizeof buffer), kSocketError);
}

}  // namespace
