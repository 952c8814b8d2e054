// What connections may cost: slow and idle clients, caps per address, and
// the program's own port.
#include "server_peer.h"

#include "text_files.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace cvtest {
namespace {

using cvserver::Element;

// Port, Connect and ReadToClose reach the service over raw sockets. This lets a test stall
// mid-request or stay silent, which the Handheld client cannot do. HotSync checks afterwards that
// the service still completes a real session.
class ConnectionTest : public ServerTest {
 protected:
  int Port() { return std::stoi(service_->baseUrl().substr(service_->baseUrl().rfind(':') + 1)); }
  int Connect() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect is recorded as a test failure, but the descriptor is still returned.
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
  }
  // Reads until the service closes the connection (or a generous minute
  // passes); returns what arrived.
  static std::string ReadToClose(int fd, bool& closed) {
    std::string got;
    char buffer[4096];
    closed = false;
    for (;;) {
      pollfd wait{fd, POLLIN, 0};
      // A timeout or poll error returns with closed still false, so a caller can tell a connection
      // that stayed open from one the service closed.
      if (poll(&wait, 1, 60000) <= 0) return got;
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      // A zero read (orderly close) and an error such as a reset both count as closed.
      if (n <= 0) {
        closed = true;
        return got;
      }
      got.append(buffer, static_cast<size_t>(n));
    }
  }
  void HotSync() {
    Handheld h(service_->baseUrl(), "alice", "secret");
    // This is a complete slow sync that adds one memo. The service must answer its first message
    // with header status 212.
    ASSERT_EQ(HeaderStatus(h.Send(AlertCmd(h.NextCmd(), 201, "DBNAME:MemoDB;", 0, 1000))), 212);
    long recid = 100;
    RunToFinal(h.Send(Alert222(h.NextCmd()) + SyncCmd(h.NextCmd(), "Add", "MemoDB.pdb", {{1, "memo"}})),
               h, recid);
    EXPECT_EQ(h.lastHttpStatus(), 200);
  }
  // A missing log reads as empty, so the log checks fail instead of crashing.
  std::string ServiceLog() { return cvserver::ReadWholeFile(dir_ + "/log/server.log").value_or(""); }
};

TEST_F(ConnectionTest, SlowSendersAreDroppedWhileHotSyncsGoOn) {
  cvserver::ServiceConfig config;
  config.connections.headerSeconds = 1;
  StartService(config);
  std::vector<int> slow;
  // Each of the 32 sockets sends only a request line and then stalls, holding a connection without
  // finishing its headers.
  for (int i = 0; i < 32; ++i) {
    slow.push_back(Connect());
    ASSERT_EQ(send(slow.back(), "POST / HTTP/1.1\r\n", 17, 0), 17);
  }
  for (int i = 0; i < 5; ++i) HotSync();
  for (int fd : slow) {
    // MSG_NOSIGNAL keeps a write to a connection the service has already closed from raising
    // SIGPIPE and killing the test. Trickling bytes must not extend the one-second header bound.
    ASSERT_EQ(send(fd, "H", 1, MSG_NOSIGNAL), 1);  // one byte now and then is not enough
    bool closed = false;
    ReadToClose(fd, closed);
    EXPECT_TRUE(closed);
    close(fd);
  }
  EXPECT_NE(ServiceLog().find("connection from 127.0.0.1 dropped: request too slow"), std::string::npos);
}

TEST_F(ConnectionTest, ASilentConnectionMayStillSendItsRequest) {
  cvserver::ServiceConfig config;
  config.connections.headerSeconds = 1;
  StartService(config);
  int fd = Connect();
  // Longer than the header bound and the HTTP library's own 5 s idle limit:
  // a handheld may be slow to read before its client writes.
  std::this_thread::sleep_for(std::chrono::seconds(6));
  Handheld h(service_->baseUrl(), "alice", "secret");
  std::string body = h.Compose(AlertCmd(1, 200, "DBNAME:MemoDB;", 0, 1000));
  // The request is written by hand on the socket that was silent for six seconds, with
  // Content-Length taken from the composed body.
  std::string request = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/vnd.syncml+xml\r\n"
                        "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  ASSERT_EQ(send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
  bool closed = false;
  std::string reply = ReadToClose(fd, closed);
  close(fd);
  // rfind with position 0 acts as a starts-with check.
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
  EXPECT_NE(reply.find("<Data>212</Data>"), std::string::npos);
}

TEST_F(ConnectionTest, OneAddressHoldsABoundedNumberOfConnections) {
  cvserver::ServiceConfig config;
  config.connections.perAddress = 3;
  StartService(config);
  // Connections are admitted by their own threads, in any order: of four,
  // whichever comes last is turned away.
  std::vector<int> held;
  std::vector<pollfd> waits;
  for (int i = 0; i < 4; ++i) {
    held.push_back(Connect());
    waits.push_back({held.back(), POLLIN, 0});
  }
  // Only the refused socket becomes readable, through its 503 and close. The three admitted ones
  // are waiting for a request, so exactly one revents is set.
  ASSERT_EQ(poll(waits.data(), waits.size(), 60000), 1);
  auto refused = std::find_if(waits.begin(), waits.end(), [](const pollfd& p) { return p.revents; });
  bool closed = false;
  std::string answer = ReadToClose(refused->fd, closed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(answer.rfind("HTTP/1.1 503", 0), 0u) << answer;
  EXPECT_NE(ServiceLog().find("connection from 127.0.0.1 refused: too many connections from this address"),
            std::string::npos);
  for (int fd : held) close(fd);
  // Once they are gone the address is served again (the service notices a
  // closed connection at its next wait).
  for (int attempt = 0; attempt < 100; ++attempt) {
    Handheld h(service_->baseUrl(), "alice", "secret");
    if (HeaderStatus(h.Send(AlertCmd(1, 200, "DBNAME:MemoDB;", 0, 1))) == 212) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ADD_FAILURE() << "the address stayed refused after its connections closed";
}

TEST_F(ConnectionTest, TheProgramOwnsItsPortAndRefusesBadAddresses) {
  StartService();
  struct Case {
    std::string args;
    int code;
    std::string says;
  } cases[] = {
      {"--listen 127.0.0.1:" + std::to_string(Port()) + " --data " + dir_, 1, "Address already in use"},
      {"--listen 127.0.0.1:99999 --data " + dir_, 2, "malformed --listen address"},
      {"--listen 127.0.0.1:80x --data " + dir_, 2, "malformed --listen address"},
      {"--listen 127.0.0.1 --data " + dir_, 2, "malformed --listen address"},
      {"--listen :8080 --data " + dir_, 2, "malformed --listen address"},
      {"--listen 127.0.0.1:0 --data " + dir_ + "/nowhere", 2, "does not exist"},
      {"--listen 127.0.0.1:0", 2, "--data DIR are needed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::string errors;
    EXPECT_EQ(RunProgram(c.args, errors), c.code);
    EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
  }
  HotSync();  // the first service still has its port to itself
}

TEST_F(ConnectionTest, HttpsIsServedUnderTheSameConnectionRules) {
  // This creates a self-signed certificate with an unencrypted key (-nodes), named for the
  // loopback address the service listens on.
  std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " +
                     dir_ + "/key.pem -out " + dir_ + "/cert.pem 2>/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  cvserver::ServiceConfig config;
  config.tlsCert = dir_ + "/cert.pem";
  config.tlsKey = dir_ + "/key.pem";
  config.connections.headerSeconds = 1;
  StartService(config);
  EXPECT_EQ(service_->baseUrl().rfind("https://127.0.0.1:", 0), 0u);
  int slow = Connect();  // a handshake that never completes is dropped in time
  // These two bytes begin a TLS handshake record and then stop. The connection must be dropped
  // under the same header bound.
  ASSERT_EQ(send(slow, "\x16\x03", 2, 0), 2);

  httplib::SSLClient tls("127.0.0.1", Port());
  // Verification is off because the certificate is self-signed.
  tls.enable_server_certificate_verification(false);
  Handheld h(service_->baseUrl(), "alice", "secret");
  auto res = tls.Post("/", h.Compose(AlertCmd(1, 200, "DBNAME:MemoDB;", 0, 1000)), "application/vnd.syncml+xml");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // The reply's RespURI keeps the https scheme, so the handheld's next message also goes over TLS.
  EXPECT_NE(res->body.find("<RespURI>https://127.0.0.1:"), std::string::npos) << res->body;

  bool closed = false;
  ReadToClose(slow, closed);
  close(slow);
  EXPECT_TRUE(closed);
  EXPECT_NE(ServiceLog().find("connection from 127.0.0.1 dropped:"), std::string::npos);
  httplib::Client plain("127.0.0.1", Port());  // plain HTTP on the TLS port gets nothing
  EXPECT_FALSE(plain.Post("/", "<SyncAgent/>", "application/vnd.syncml+xml"));

  std::string output;  // unusable certificate files are refused at start
  // A certificate file that does not exist makes start fail with exit code 1.
  EXPECT_EQ(RunProgram("--listen 127.0.0.1:0 --data " + dir_ + " --tls-cert " + dir_ +
                           "/nothing.pem --tls-key " + dir_ + "/key.pem",
                       output),
            1);
  EXPECT_NE(output.find("cannot use the TLS certificate"), std::string::npos) << output;
}

}  // namespace
}  // namespace cvtest
