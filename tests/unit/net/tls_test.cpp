// https: URLs against a cpp-httplib TLS server on 127.0.0.1, with
// certificates made for the test by scripts/tls-certificates: verified
// servers serve as over plain HTTP; certificates that do not verify end the
// connect before any request goes out; the handshake gives way to Cancel
// and to the connect limit.
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "../platform/instant_clock.h"
#include "cancel_press.h"
#include "client.h"
#include "httplib_peer.h"
#include "net/http_internal.h"
#include "raw_server.h"

namespace {

// Holds one certificate folder for the whole suite and points the client's CA file variable at its
// ca.pem around each test.
class Tls : public ::testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX of pattern in place. The certificate script then writes into that
  // folder, and a non-zero exit fails the suite's setup.
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/corvane-tls-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    const std::string make = std::string(CORVANE_SOURCE) + "/scripts/tls-certificates " + folder_;
    ASSERT_EQ(std::system(make.c_str()), 0);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }
  // Set before every test with overwrite on. This undoes an unsetenv done inside an earlier test,
  // since TearDown also clears it.
  void SetUp() override { setenv(platform::kTlsCaFileVariable, (folder_ + "/ca.pem").c_str(), 1); }
  void TearDown() override { unsetenv(platform::kTlsCaFileVariable); }

  static std::string File(const std::string& name) { return folder_ + "/" + name; }
  // Shared by all tests in the suite; it is set once in SetUpTestSuite and removed in
  // TearDownTestSuite.
  static std::string folder_;
};

std::string Tls::folder_;

std::string HttpsUrl(const std::string& host, int port, const std::string& path) {
  return "https://" + host + ":" + std::to_string(port) + path;
}

TEST_F(Tls, VerifiedServerAnswersGetsAndPostsByNameAndByAddress) {
  std::string big;
  // 200000 bytes cycling through a to z, far larger than the 4096-byte reads, so the body arrives
  // over many reads.
  for (int i = 0; i < 200000; ++i) big.push_back(static_cast<char>('a' + i % 26));
  httplib::SSLServer server(File("server.pem").c_str(), File("server.key").c_str());
  server.Get("/big", [&](const httplib::Request&, httplib::Response& res) { res.set_content(big, "x/y"); });
  server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("got " + req.body, "application/vnd.syncml+xml");
  });
  HttplibPeer peer(server);
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    TestClient get(HttpsUrl(host, peer.Port(), "/big"), /*get=*/true);
    // The port comes from the URL, not from the https default.
    EXPECT_EQ(get.connection.port, peer.Port());
    ASSERT_EQ(HttpConnect(&get.connection), 0);
    int32_t last = 1;
    EXPECT_EQ(get.ReadBody(4096, &last), big);
    EXPECT_EQ(last, 0);
    // A body read to its announced end is not marked cut.
    EXPECT_FALSE(get.connection.replyCut);

    TestClient post(HttpsUrl(host, peer.Port(), "/echo"));
    ASSERT_EQ(HttpConnect(&post.connection), 0);
    EXPECT_EQ(post.Post("hello"), 5);
    EXPECT_EQ(post.ReadBody(), "got hello");
    EXPECT_EQ(HttpClose(&post.connection), 0);
  }
}

// A server that stops part-way through its body: the idle limit ends the
// read as over plain HTTP, and the reply is marked cut.
TEST_F(Tls, StalledBodyEndsAtTheIdleLimitAndIsMarkedCut) {
  httplib::SSLServer server(File("server.pem").c_str(), File("server.key").c_str());
  std::atomic<bool> release{false};
  server.Get("/", [&](const httplib::Request&, httplib::Response& res) {
    // Announces 100 bytes but writes only the first 10. It then blocks until release is set and
    // ends the stream, so the client sits idle mid-body.
    res.set_content_provider(100, "text/plain", [&](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset == 0) return sink.write("0123456789", 10);
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return false;
    });
  });
  HttplibPeer peer(server);
  // Lets the handler end before the server stops, however the test ends.
  struct Release {
    std::atomic<bool>& flag;
    ~Release() { flag = true; }
  } releaseAtEnd{release};
  TestClient client(HttpsUrl("127.0.0.1", peer.Port(), "/"), /*get=*/true);
  ASSERT_EQ(HttpConnect(&client.connection), 0);
  {
    InstantClock instant;
    int32_t last = 1;
    EXPECT_EQ(client.ReadBody(4096, &last), "0123456789");
    EXPECT_EQ(last, 0);
  }
  // The cut mark stays set after the instant clock's scope has ended.
  EXPECT_TRUE(client.connection.replyCut);
}

TEST_F(Tls, CertificatesThatDoNotVerifyEndTheConnectBeforeAnyRequest) {
  // The first three cases present a certificate that should fail against the trusted CA. The last
  // serves the sound certificate with the CA variable cleared, so nothing can vouch for it.
  const struct {
    const char* name;
    const char* certificate;
    const char* key;
    bool trustTheCa;
  } cases[] = {
      {"expired", "expired.pem", "server.key", true},
      {"self-signed", "self-signed.pem", "self-signed.key", true},
      {"wrong host", "wrong-host.pem", "server.key", true},
      {"unknown authority", "server.pem", "server.key", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The variable stays cleared for the rest of this test; that is harmless only because this
    // case comes last in the table.
    if (!c.trustTheCa) unsetenv(platform::kTlsCaFileVariable);
    httplib::SSLServer server(File(c.certificate).c_str(), File(c.key).c_str());
    std::atomic<int> requests{0};
    server.Get("/", [&](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.set_content("secret", "text/plain");
    });
    HttplibPeer peer(server);
    TestClient client(HttpsUrl("127.0.0.1", peer.Port(), "/"), /*get=*/true);
    // A failed connect leaves no socket and no TLS state behind.
    EXPECT_EQ(HttpConnect(&client.connection), -1);
    EXPECT_EQ(client.connection.socket, platform::kNoSocket);
    EXPECT_EQ(client.connection.tls, nullptr);
    char buffer[16];
    EXPECT_LE(HttpRead(&client.connection, buffer, sizeof buffer), 0);  // nothing to read
    // The handler never ran, so no request got past the handshake.
    EXPECT_EQ(requests, 0);
  }
}

TEST_F(Tls, HandshakeWithAServerThatNeverAnswersEndsOnCancelOrAtTheConnectLimit) {
  {
    SCOPED_TRACE("Cancel");
    // This server neither reads nor answers, so the TLS handshake never completes.
    RawServer server({{"", /*stall=*/true, /*readRequest=*/false}});
    TestClient client(HttpsUrl("127.0.0.1", server.Port(), "/"));
    CancelPress cancel(300);
    EXPECT_EQ(HttpConnect(&client.connection), -1);
    // The connect must return soon after the cancel press, not wait for the connect limit.
    EXPECT_LT(cancel.SecondsSincePress(), 5.0);  // generous, for a loaded machine
  }
  {
    SCOPED_TRACE("limit");
    RawServer server({{"", /*stall=*/true, /*readRequest=*/false}});
    TestClient client(HttpsUrl("127.0.0.1", server.Port(), "/"));
    // Under the instant clock the wait runs at once, yet the measured time must still reach the
    // connect limit.
    InstantClock instant;
    const int64_t before = platform::ClockNowMs();
    EXPECT_EQ(HttpConnect(&client.connection), -1);
    EXPECT_GE(platform::ClockNowMs() - before, kConnectLimitMs);
  }
}

}  // namespace
