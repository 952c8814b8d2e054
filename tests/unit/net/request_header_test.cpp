// The request bytes the server receives, checked whole against the header
// the server expects.
#include <gtest/gtest.h>

#include <string>

#include "client.h"
#include "raw_server.h"
#include "platform/clock.h"
#include "text/text.h"

namespace {

// A minimal reply with a zero-length body, so each client read ends at once and the captured
// request is the only thing a test examines.
const char kEmptyOk[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";

std::string SyncPost(const std::string& target, const std::string& length) {
  return "POST " + target + " HTTP/1.1\r\n"
         "Connection: Keep-Alive\r\n"
         "User-Agent: PalmHTTP/2.1-PalmOS\r\n"
         "Accept: application/vnd.syncml+xml\r\n"
         "Accept-Language: en-us\r\n"
         "Accept-Transfer-Encoding: chunked\r\n"
         "Host: 127.0.0.1\r\n"
         "Content-Type: application/vnd.syncml+xml\r\n"
         "Content-Length: " + length + "\r\n"
         "Cache-Control:no-store\r\n"
         "\r\n";
}

// The GET form of the header: the same lines as a POST minus Accept, Accept-Language, Content-Type
// and Content-Length.
std::string DownloadGet(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\n"
         "Connection: Keep-Alive\r\n"
         "User-Agent: PalmHTTP/2.1-PalmOS\r\n"
         "Accept-Transfer-Encoding: chunked\r\n"
         "Host: 127.0.0.1\r\n"
         "Cache-Control:no-store\r\n"
         "\r\n";
}

// The announced length of 11 is the sum of the two writes (8 + 3). The expected text holds the
// header once, ahead of both pieces, so the header must go out before the first write and not
// again.
TEST(RequestHeader, SyncAgentPostCarriesEveryLineInOrderThenTheBody) {
  RawServer server({{kEmptyOk}});
  TestClient client(server.Url("/a/b?c=d"));
  ASSERT_EQ(HttpConnect(&client.connection), 0);
  // The body goes out in several writes after one announced length.
  client.connection.contentLength = 11;
  EXPECT_EQ(HttpWrite(&client.connection, "<SyncML>", 8), 8);
  EXPECT_EQ(HttpWrite(&client.connection, "abc", 3), 3);
  // Starts at 1 so that the later check for 0 proves ReadBody set it.
  int32_t last = 1;
  client.ReadBody(4096, &last);
  EXPECT_EQ(last, 0);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0], SyncPost("/a/b?c=d", "11") + "<SyncML>abc");
}

TEST(RequestHeader, DownloadGetLeavesOutAcceptsAndBodyLinesWhateverThePath) {
  // The second path is made of header names to show that the path's text plays no part in which
  // lines are left out; "/" is the shortest path.
  const char* paths[] = {"/apps/Game.prc", "/Content-Type/Content-Length: 5", "/"};
  for (const char* path : paths) {
    RawServer server({{kEmptyOk}});
    TestClient client(server.Url(path), /*get=*/true);
    client.connection.contentLength = 77;  // never sent with a GET
    ASSERT_EQ(HttpConnect(&client.connection), 0);
    // A zero-length read with no buffer returns 0; the request is in the server's log afterwards.
    EXPECT_EQ(HttpRead(&client.connection, nullptr, 0), 0);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0], DownloadGet(path));
  }
}

TEST(RequestHeader, OptionalLinesFollowTheirValues) {
  RawServer server({{kEmptyOk}});
  TestClient client(server.Url("/x"));
  // A null accept drops the Accept line entirely. A null contentType still sends "Content-Type: "
  // with an empty value, as the expected text below shows.
  client.connection.accept = nullptr;
  MemFree(client.connection.contentType);
  client.connection.contentType = nullptr;
  ASSERT_EQ(HttpConnect(&client.connection), 0);
  // Returns 1, the byte count of "z".
  EXPECT_EQ(client.Post("z"), 1);
  client.ReadBody();
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0],
            "POST /x HTTP/1.1\r\n"
            "Connection: Keep-Alive\r\n"
            "User-Agent: PalmHTTP/2.1-PalmOS\r\n"
            "Accept-Language: en-us\r\n"
            "Accept-Transfer-Encoding: chunked\r\n"
            "Host: 127.0.0.1\r\n"
            "Content-Type: \r\n"
            "Content-Length: 1\r\n"
            "Cache-Control:no-store\r\n"
            "\r\nz");
}

TEST(RequestHeader, RequestTargetReplacesThePathAndLongOnesGoOutWhole) {
  // An absolute URL as the request target replaces the path after POST, while Host still comes
  // from the connection's own URL. The second target, 1500 's' long, must arrive as one unbroken
  // line.
  const std::string targets[] = {
      "http://elsewhere.example/sync?session=42",
      "http://elsewhere.example/sync?session=" + std::string(1500, 's'),  // beyond the fixed buffer
  };
  for (const std::string& target : targets) {
    RawServer server({{kEmptyOk}});
    TestClient client(server.Url("/ignored"));
    client.connection.requestTarget = TextDuplicate(target.c_str());
    ASSERT_EQ(HttpConnect(&client.connection), 0);
    EXPECT_EQ(client.Post("<m/>"), 4);
    client.ReadBody();
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0], SyncPost(target, "4") + "<m/>");
  }
}

// A 70000-character target makes a header the client refuses to send, and no Post may send a body
// after it.
TEST(RequestHeader, AbsurdlyLongHeaderIsRefusedAndNoBodyGoesOut) {
  RawServer server({{kEmptyOk}});
  TestClient client(server.Url("/"));
  client.connection.requestTarget = TextDuplicate(("/" + std::string(70000, 'r')).c_str());
  ASSERT_EQ(HttpConnect(&client.connection), 0);
  EXPECT_EQ(client.Post("<m/>"), 0);
  EXPECT_EQ(client.Post("<m/>"), 0);  // still refused: never a body without its header
  EXPECT_EQ(HttpClose(&client.connection), 0);
  // The server saw the connection end without a single byte.
  for (int i = 0; i < 100 && server.Requests().empty(); ++i) platform::ClockSleep(10);
  // The loop above polls up to 100 times, 10 ms apart, until the server logs the closed
  // connection. One logged request of "" means the connection ended with no bytes at all.
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0], "");
}

TEST(RequestHeader, ResponseContentTypeBecomesTheNextPostsContentType) {
  const std::string charsetType = "application/vnd.syncml+xml; charset=UTF-8";
  // Two scripted replies, taken in order, one for each connection made below.
  RawServer server({{"HTTP/1.1 200 OK\r\nContent-Type: " + charsetType + "\r\nContent-Length: 2\r\n\r\nok"},
                    {kEmptyOk}});
  TestClient client(server.Url("/s"));
  ASSERT_EQ(HttpConnect(&client.connection), 0);
  client.Post("a");
  EXPECT_EQ(client.ReadBody(), "ok");
  // After the reply is read, the connection's contentType holds the reply's Content-Type,
  // parameters included.
  EXPECT_STREQ(client.connection.contentType, charsetType.c_str());
  HttpClose(&client.connection);

  ASSERT_EQ(HttpConnect(&client.connection), 0);
  client.Post("b");
  client.ReadBody();
  ASSERT_EQ(server.Requests().size(), 2u);
  std::string expected = SyncPost("/s", "1") + "b";
  // Builds the expected text by swapping only the Content-Type line of the standard POST header
  // for the value taken from the first reply.
  expected.replace(expected.find("Content-Type: application/vnd.syncml+xml"),
                   TextLength("Content-Type: application/vnd.syncml+xml"), "Content-Type: " + charsetType);
  EXPECT_EQ(server.Requests()[1], expected);
}

}  // namespace
