/*
 * Tests for connecting and closing: unusable URLs and unreachable servers must fail and leave no
 * socket set, the connection's own port field decides where it connects, repeated connects must
 * not leak descriptors, startup reports the platform socket library's result, and a zeroed
 * connection does no socket work. Each test builds a TestClient, which takes its port from the
 * URL, and where a peer is needed a RawServer supplies the scripted replies.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "client.h"
#include "raw_server.h"

namespace {

// A port on 127.0.0.1 that nothing listens on.
uint16_t ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The zeroed address has port 0, so bind picks a free ephemeral port, getsockname reads it back,
  // and closing the socket leaves that port with no listener for the moment.
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

TEST(Connect, UnusableUrlsAndUnreachableServersFail) {
  const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
  const std::string cases[] = {
      "http://",
      "https://",
      "",
      "http://no-such-host.invalid/sync",
      "http://" + std::string(300, 'h') + "/",
      closed,
  };
  for (const std::string& url : cases) {
    TestClient client(url);
    // URLs with no readable port give port 0; forcing 80 makes each case fail because of its host
    // or address rather than because of a zero port.
    if (client.connection.port == 0) client.connection.port = 80;
    EXPECT_EQ(HttpConnect(&client.connection), -1) << url;
    // A failed connect must leave the socket field at kNoSocket, so a later close or read finds
    // nothing open.
    EXPECT_EQ(client.connection.socket, platform::kNoSocket);
  }
}

TEST(Connect, ConnectsToTheConnectionsPortNotTheUrls) {
  RawServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
  // The URL names port 1, and the line below overwrites connection.port with the server's, so a
  // successful exchange shows that the field, not the URL, is used.
  TestClient client("http://127.0.0.1:1/");  // the owner's port decides
  client.connection.port = server.Port();
  ASSERT_EQ(HttpConnect(&client.connection), 0);
  EXPECT_EQ(client.Post("x"), 1);
  EXPECT_EQ(client.ReadBody(), "ok");
}

// Each descriptor the process holds appears as one entry under /proc/self/fd, so this counts open
// descriptors on Linux.
size_t OpenDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

TEST(Connect, ReconnectingWithoutCloseLeavesNoSocketOpen) {
  // Three empty replies, one for each of the three connects below.
  RawServer server({{""}, {""}, {""}});
  TestClient client(server.Url("/"));
  const size_t before = OpenDescriptors();
  // Each connect is made without a close in between, so any earlier socket has to be released by
  // HttpConnect itself.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(HttpConnect(&client.connection), 0);
  EXPECT_EQ(HttpClose(&client.connection), 0);
  // The server closes its side of each connection on its own thread, in its
  // own time; a socket the client leaked would stay open for good.
  for (int i = 0; i < 500 && OpenDescriptors() != before; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(Connect, StartupFollowsTheSocketsLibrary) {
  EXPECT_EQ(HttpStartup(), 0);
  // Makes the platform startup fail until it is switched back, which the last line does so that
  // later tests are unaffected.
  platform::SocketFailStartup(true);
  EXPECT_EQ(HttpStartup(), -1);
  platform::SocketFailStartup(false);
}

TEST(Connect, ZeroedConnectionTouchesNoSocket) {
  HttpConnection connection;
  std::memset(&connection, 0, sizeof connection);
  char buffer[8];
  EXPECT_EQ(HttpRead(&connection, buffer, sizeof buffer), 0);
  EXPECT_EQ(HttpWrite(&connection, "abc", 3), 0);
  EXPECT_EQ(HttpClose(&connection), -1);
  EXPECT_EQ(connection.socket, platform::kNoSocket);
}

}  // namespace
