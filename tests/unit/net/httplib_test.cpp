// Well-formed replies from an independent HTTP implementation.
#include <gtest/gtest.h>

#include <string>

#include "client.h"
#include "httplib_peer.h"

namespace {

// Cycles through 43 characters, '0' up to 'Z', so i = 43 gives '0' again; a body that is shifted,
// cut or repeated no longer matches.
std::string Pattern(size_t size) {
  std::string text;
  text.reserve(size);
  for (size_t i = 0; i < size; ++i) text.push_back(static_cast<char>('0' + i % 43));
  return text;
}

// Registers four handlers and then starts the peer on its own thread. received_ and receivedType_
// are written by the /sync handler on the server thread and read by the test only after the reply
// has been read.
class HttplibReplies : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Get("/plain", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(Pattern(10000), "application/octet-stream");
    });
    server_.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
    // Chunks as the provider writes them: small ones, then one beyond 32 KiB.
    server_.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
      // The provider writes the whole body in one call, as pieces of 10, 4990 and 145000 bytes,
      // the last beyond 32 KiB, and then ends the stream with done.
      res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
        const std::string body = Pattern(150000);
        sink.write(body.data(), 10);
        sink.write(body.data() + 10, 4990);
        sink.write(body.data() + 5000, body.size() - 5000);
        sink.done();
        return true;
      });
    });
    // Captures this so that the request body and its Content-Type can be checked after the
    // exchange.
    server_.Post("/sync", [this](const httplib::Request& req, httplib::Response& res) {
      received_ = req.body;
      receivedType_ = req.get_header_value("Content-Type");
      res.set_content("<SyncML>reply</SyncML>", "application/vnd.syncml+xml");
    });
    peer_ = std::make_unique<HttplibPeer>(server_);
  }
  // Resetting the peer stops the server and joins its thread before the fixture's server_ and
  // strings go away.
  void TearDown() override { peer_.reset(); }

  httplib::Server server_;
  std::unique_ptr<HttplibPeer> peer_;
  std::string received_;
  std::string receivedType_;
};

// Plain bodies end with a read of 0 and the chunked body with -1. Piece sizes of 1, 4096 and 65536
// bytes cover reads smaller than, inside and larger than the server's pieces.
TEST_F(HttplibReplies, GetBodiesReadWholeInPieces) {
  const struct {
    const char* path;
    std::string body;
    int32_t last;
    bool chunked;
  } cases[] = {
      {"/plain", Pattern(10000), 0, false},
      {"/empty", "", 0, false},
      {"/chunked", Pattern(150000), -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    for (int32_t piece : {1, 4096, 65536}) {
      TestClient client(peer_->Url(c.path), /*get=*/true);
      ASSERT_EQ(HttpConnect(&client.connection), 0);
      int32_t last = 1;
      EXPECT_EQ(client.ReadBody(piece, &last), c.body) << piece;
      EXPECT_EQ(last, c.last);
      EXPECT_EQ(client.connection.chunked, c.chunked);
      // A chunked reply announces no length, so contentLength is compared only for plain bodies.
      if (!c.chunked) {
        EXPECT_EQ(client.connection.contentLength, static_cast<int32_t>(c.body.size()));
      }
    }
  }
}

TEST_F(HttplibReplies, MissingResourceFailsEveryRead) {
  TestClient client(peer_->Url("/nothing-here"), true);
  ASSERT_EQ(HttpConnect(&client.connection), 0);
  char buffer[64];
  // The 404 from the peer makes the first read fail and sets the status to kHttpStatusOther.
  EXPECT_EQ(HttpRead(&client.connection, buffer, sizeof buffer), -1);
  EXPECT_EQ(client.connection.status, kHttpStatusOther);
}

// The 200000-byte body is announced through contentLength and then sent in two writes of 150000
// and 50000 bytes, each of which must report its whole count; the peer has to receive the bytes
// joined in order.
TEST_F(HttplibReplies, PostSendsTheBodyInPiecesAndTakesTheReply) {
  const std::string body = Pattern(200000);  // many 1 KiB sends
  TestClient client(peer_->Url("/sync"));
  ASSERT_EQ(HttpConnect(&client.connection), 0);
  client.connection.contentLength = static_cast<int32_t>(body.size());
  EXPECT_EQ(HttpWrite(&client.connection, body.data(), 150000), 150000);
  EXPECT_EQ(HttpWrite(&client.connection, body.data() + 150000, 50000), 50000);
  EXPECT_EQ(client.ReadBody(), "<SyncML>reply</SyncML>");
  EXPECT_EQ(received_, body);
  EXPECT_EQ(receivedType_, "application/vnd.syncml+xml");
  EXPECT_STREQ(client.connection.contentType, "application/vnd.syncml+xml");
}

// One TestClient runs three POST exchanges. Each close must set both header-pending flags again so
// that the next connect starts a fresh request and reply.
TEST_F(HttplibReplies, OneConnectionServesExchangeAfterExchange) {
  TestClient client(peer_->Url("/sync"));
  for (int exchange = 0; exchange < 3; ++exchange) {
    ASSERT_EQ(HttpConnect(&client.connection), 0);
    EXPECT_EQ(client.Post("<SyncML/>"), 9);
    EXPECT_EQ(client.ReadBody(), "<SyncML>reply</SyncML>");
    EXPECT_EQ(HttpClose(&client.connection), 0);
    EXPECT_TRUE(client.connection.requestHeaderPending);
    EXPECT_TRUE(client.connection.responseHeaderPending);
  }
  EXPECT_EQ(HttpClose(&client.connection), -1);  // nothing left open to close
}

}  // namespace
