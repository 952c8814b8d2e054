// Replies that a library would not send, from the raw server: odd status
// lines, cut headers, hand-written chunk-size lines, streams ending early.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "client.h"
#include "raw_server.h"

namespace {

// 26 letters, matching chunk sizes written as 1A, 1a or 0x1a, since hex 1A is 26.
const std::string k26 = "abcdefghijklmnopqrstuvwxyz";
// Ends with the blank line, so each case appends its chunk-size lines and data straight after it.
const std::string kChunkedHeader = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

struct ReplyCase {
  const char* name;
  std::string reply;  // the server closes after it
  std::string body;   // what the reads give, in order
  int32_t last;       // the read result that ends the body
  // The connection.status after the reads: kHttpStatusOk or kHttpStatusOther.
  uint8_t status;
  // The expected connection.chunked after the reads.
  bool chunked;
};

// In this table, last is 0 when a plain body ends at its length or at the close, and when a stream
// stops early after its status line. It is -1 when a chunked stream reaches its zero-size chunk,
// when there is no reply, and when the status is not 200. Rows with an odd field, such as a blank
// before the colon or a number with a suffix, show whether the field counts or fails the reply.
const ReplyCase kReplyCases[] = {
    {"plain", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "hello", 0, kHttpStatusOk, false},
    {"empty body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "", 0, kHttpStatusOk, false},
    {"no length: read to the close", "HTTP/1.1 200 OK\r\n\r\nunannounced", "unannounced", 0, kHttpStatusOk,
     false},
    {"HTTP/1.0 without length", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\n" + k26, k26, 0, kHttpStatusOk, false},
    {"bytes past the length are left", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcEXTRA", "abc", 0,
     kHttpStatusOk, false},
    {"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!", "", -1, kHttpStatusOther, false},
    {"500", "HTTP/1.0 500 Internal Error\r\n\r\n", "", -1, kHttpStatusOther, false},
    {"200 without HTTP/1", "ICY 200 OK\r\nContent-Length: 2\r\n\r\nok", "", -1, kHttpStatusOther, false},
    {"garbage status line", "\x01\x02garbage\r\nContent-Length: 2\r\n\r\nok", "", -1, kHttpStatusOther, false},
    {"status only on the first line", "Preamble\r\nX-Via: HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok", "", -1,
     kHttpStatusOther, false},
    {"200 in a header value of a 404", "HTTP/1.1 404 Not Found\r\nX-Note: HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
     "", -1, kHttpStatusOther, false},
    {"status code of four digits", "HTTP/1.1 2000 OK\r\nContent-Length: 2\r\n\r\nok", "", -1, kHttpStatusOther,
     false},
    {"lower-case field names", "HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\nhello", "hello", 0, kHttpStatusOk,
     false},
    {"upper-case field names and value", "HTTP/1.1 200 OK\r\nTRANSFER-ENCODING: CHUNKED\r\n\r\n2\r\nhi\r\n0\r\n\r\n",
     "hi", -1, kHttpStatusOk, true},
    {"chunked as the last coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n",
     "hi", -1, kHttpStatusOk, true},
    {"names matched whole", "HTTP/1.1 200 OK\r\nX-Content-Length: 2\r\nContent-Length-X: 3\r\nContent-Length: 5\r\n\r\nhello",
     "hello", 0, kHttpStatusOk, false},
    {"blank before the colon is no field", "HTTP/1.1 200 OK\r\nContent-Length : 2\r\n\r\nhello", "hello", 0,
     kHttpStatusOk, false},
    {"length with blanks around it", "HTTP/1.1 200 OK\r\nContent-Length: \t5 \r\n\r\nhelloEXTRA", "hello", 0,
     kHttpStatusOk, false},
    {"length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\nhello", "", -1, kHttpStatusOther,
     false},
    {"100 Continue first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", "ok", 0,
     kHttpStatusOk, false},
    {"interim fields are not the reply's",
     "HTTP/1.1 103 Early Hints\r\nContent-Length: 9\r\n\r\nHTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n"
     "Content-Length: 2\r\n\r\nok",
     "ok", 0, kHttpStatusOk, false},
    {"interim then 404", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\n\r\n", "", -1, kHttpStatusOther,
     false},
    {"LF-only line ends", "HTTP/1.1 200 OK\nContent-Length: 5\n\nhello", "hello", 0, kHttpStatusOk, false},
    {"LF-only chunked", "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n3\nabc\n0\n\n", "abc", -1, kHttpStatusOk,
     true},
    {"no reply at all", "", "", -1, kHttpStatusOther, false},
    {"header cut before its end", "HTTP/1.1 200 OK\r\nContent-Len", "", 0, kHttpStatusOk, false},
    {"status line cut", "HTTP/1.1 20", "", -1, kHttpStatusOther, false},
    {"plain body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(40, 'x'),
     std::string(40, 'x'), 0, kHttpStatusOk, false},
    {"chunk size 1A", kChunkedHeader + "1A\r\n" + k26 + "\r\n0\r\n\r\n", k26, -1, kHttpStatusOk, true},
    {"chunk size 1a", kChunkedHeader + "1a\r\n" + k26 + "\r\n0\r\n\r\n", k26, -1, kHttpStatusOk, true},
    {"chunk size 0x1a", kChunkedHeader + "0x1a\r\n" + k26 + "\r\n0\r\n\r\n", k26, -1, kHttpStatusOk, true},
    {"chunk extension", kChunkedHeader + "3;x=y\r\nabc\r\n0\r\n\r\n", "abc", -1, kHttpStatusOk, true},
    {"chunk extension past the line buffer", kChunkedHeader + "3;x=" + std::string(5000, 'e') + "\r\nabc\r\n0\r\n\r\n",
     "abc", -1, kHttpStatusOk, true},
    {"blanks before the extension", kChunkedHeader + "3 \t;x\r\nabc\r\n0\r\n\r\n", "abc", -1, kHttpStatusOk, true},
    {"last chunk with extension and trailer", kChunkedHeader + "3\r\nabc\r\n0;end\r\nX-Sum: 1\r\n\r\n", "abc", -1,
     kHttpStatusOk, true},
    {"several chunks", kChunkedHeader + "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n", "abcde", -1, kHttpStatusOk, true},
    {"Chunked counts", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n", "hi", -1,
     kHttpStatusOk, true},
    {"Not Chunked does not", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Not Chunked\r\nContent-Length: 2\r\n\r\nhi",
     "hi", 0, kHttpStatusOk, false},
    {"chunked overrides the length",
     "HTTP/1.1 200 OK\r\nContent-Length: 999\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n", "hi", -1,
     kHttpStatusOk, true},
    {"chunk cut short", kChunkedHeader + "64\r\n" + std::string(40, 'c'), std::string(40, 'c'), 0, kHttpStatusOk,
     true},
    {"chunked stream ends without end marker", kChunkedHeader + "2\r\nhi\r\n", "hi", 0, kHttpStatusOk, true},
    {"huge chunk size", kChunkedHeader + "40000001\r\nxyz", "xyz", 0, kHttpStatusOk, true},
    {"overflowing chunk size", kChunkedHeader + "FFFFFFFFFFFFFFFFFFFFFFFF\r\nxyz", "xyz", 0, kHttpStatusOk, true},
    {"non-hex chunk size", kChunkedHeader + "zz\r\nxyz", "", 0, kHttpStatusOk, true},
    {"negative chunk size", kChunkedHeader + "-5\r\nxyz", "", 0, kHttpStatusOk, true},
    {"junk after the chunk size", kChunkedHeader + "3x\r\nabc\r\n0\r\n\r\n", "", 0, kHttpStatusOk, true},
    {"over-long chunk-size line", kChunkedHeader + std::string(300, '1') + "\r\n", "", 0, kHttpStatusOk, true},
    {"chunk longer than its size", kChunkedHeader + "3\r\nabcdef\r\n0\r\n\r\n", "abc", 0, kHttpStatusOk, true},
    {"header line over 199 characters",
     "HTTP/1.1 200 OK\r\nX-Long: " + std::string(400, 'L') + "\r\nContent-Length: 4\r\n\r\nbody", "body", 0,
     kHttpStatusOk, false},
};

// Each case gets its own server and GET client. last starts at 1, which no row expects, so the
// check also shows that ReadBody stored the ending result.
TEST(RawReplies, EachReplyReadsAsExpected) {
  for (const ReplyCase& c : kReplyCases) {
    SCOPED_TRACE(c.name);
    RawServer server({{c.reply}});
    TestClient client(server.Url("/d"), /*get=*/true);
    ASSERT_EQ(HttpConnect(&client.connection), 0);
    int32_t last = 1;
    EXPECT_EQ(client.ReadBody(4096, &last), c.body);
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(client.connection.status, c.status);
    EXPECT_EQ(client.connection.chunked, c.chunked);
  }
}

// Runs the same table again and expects replyCut to be set exactly for the names below. The names
// must match the table's name strings character for character, or a row is silently expected not
// to be cut.
TEST(RawReplies, OnlyRepliesThatEndEarlyAreMarkedCut) {
  const std::set<std::string> cut = {"no reply at all",
                                     "status line cut",
                                     "header cut before its end",
                                     "plain body cut short",
                                     "chunk cut short",
                                     "chunked stream ends without end marker",
                                     "huge chunk size",
                                     "overflowing chunk size",
                                     "non-hex chunk size",
                                     "negative chunk size",
                                     "junk after the chunk size",
                                     "over-long chunk-size line",
                                     "chunk longer than its size"};
  for (const ReplyCase& c : kReplyCases) {
    SCOPED_TRACE(c.name);
    RawServer server({{c.reply}});
    TestClient client(server.Url("/d"), /*get=*/true);
    ASSERT_EQ(HttpConnect(&client.connection), 0);
    int32_t last = 1;
    client.ReadBody(4096, &last);
    EXPECT_EQ(client.connection.replyCut, cut.count(c.name) == 1);
  }
}

// A POST whose reply is a 404: both reads fail, and responseHeaderPending stays set because the
// header was never accepted as a 200.
TEST(RawReplies, NonOkStatusKeepsEveryReadFailing) {
  RawServer server({{"HTTP/1.1 404 Not Found\r\n\r\n"}});
  TestClient client(server.Url("/"));
  ASSERT_EQ(HttpConnect(&client.connection), 0);
  client.Post("x");
  char buffer[16];
  EXPECT_EQ(HttpRead(&client.connection, buffer, sizeof buffer), -1);
  EXPECT_EQ(HttpRead(&client.connection, buffer, sizeof buffer), -1);
  EXPECT_TRUE(client.connection.responseHeaderPending);
}

// With a 4-byte buffer, the 5-byte chunk gives 4 and then 1, since a read stops at the chunk's
// end. The 3-byte chunk then gives 3, and the zero-size chunk gives -1.
TEST(RawReplies, ReadsNeverSpanTwoChunksNorExceedTheBuffer) {
  RawServer server({{kChunkedHeader + "5\r\nabcde\r\n3\r\nfgh\r\n0\r\n\r\n"}});
  TestClient client(server.Url("/"), true);
  ASSERT_EQ(HttpConnect(&client.connection), 0);
  char buffer[4];
  const int32_t expected[] = {4, 1, 3, -1};
  std::string body;
  for (int32_t count : expected) {
    const int32_t got = HttpRead(&client.connection, buffer, sizeof buffer);
    ASSERT_EQ(got, count);
    if (got > 0) body.append(buffer, static_cast<size_t>(got));
  }
  EXPECT_EQ(body, "abcdefgh");
}

// The body is 100000 bytes, and hex 186a0 is 65536 + 8·4096 + 6·256 + 10·16 = 100000, a single
// chunk beyond 32 KiB; the plain case goes beyond 64 KiB.
TEST(RawReplies, ChunksBeyond32KiBAndPlainBodiesBeyond64KiBReadWhole) {
  std::string big;
  for (int i = 0; i < 100000; ++i) big.push_back(static_cast<char>('a' + i % 26));
  const struct {
    const char* name;
    std::string reply;
    int32_t last;
  } cases[] = {
      {"chunked", kChunkedHeader + "186a0\r\n" + big + "\r\n0\r\n\r\n", -1},
      {"plain", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + big, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server({{c.reply}});
    TestClient client(server.Url("/"), true);
    ASSERT_EQ(HttpConnect(&client.connection), 0);
    int32_t last = 1;
    EXPECT_EQ(client.ReadBody(4096, &last), big);
    EXPECT_EQ(last, c.last);
  }
}

// The stored value drops the blanks after the colon, the trailing blanks and tabs and the CR LF or
// LF, and keeps parameters after a semicolon. The field name matches without regard to case, and
// X-Content-Type-Options is neither taken nor allowed to overwrite the value, whether it comes
// before or after.
TEST(RawReplies, ContentTypeValueKeepsItsParametersAndDropsTheLineEnd) {
  const struct {
    const char* line;
    const char* value;
  } cases[] = {
      {"Content-Type: application/vnd.syncml+xml; charset=UTF-8\r\n", "application/vnd.syncml+xml; charset=UTF-8"},
      {"Content-Type:    text/plain\r\n", "text/plain"},
      {"Content-Type: bare-lf\n", "bare-lf"},
      {"content-type: text/xml \t\r\n", "text/xml"},
      {"X-Content-Type-Options: nosniff\r\nContent-Type: text/a\r\n", "text/a"},
      {"Content-Type: text/b\r\nX-Content-Type-Options: nosniff\r\n", "text/b"},
  };
  for (const auto& c : cases) {
    RawServer server({{std::string("HTTP/1.1 200 OK\r\n") + c.line + "Content-Length: 0\r\n\r\n"}});
    TestClient client(server.Url("/"));
    ASSERT_EQ(HttpConnect(&client.connection), 0);
    // The client is set up for POST, so a body is sent before the reply is read. contentType
    // starts as the request's type and must read as the reply's value afterwards.
    client.Post("x");
    client.ReadBody();
    EXPECT_STREQ(client.connection.contentType, c.value);
  }
}

}  // namespace
